#pragma once

#include "service/bq_link.h"

namespace twbq {

/// A tunnel to `target` through the connection's proxy, ready for the target's handshake; null
/// after posting 08001.
link_ptr connect_via_proxy(bq_handle_header& caller, const bq_endpoint& target);

}  // namespace twbq
