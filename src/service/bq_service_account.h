#pragma once

#include "runtime/bq_hand.h"

namespace twbq {

/// The JWT bearer grant from the connection's key file, whose "project_id" goes to `project`.
SQLRETURN bq_oauth_get_access_token_sa(bq_handle_header& caller, bq_string& project);

}  // namespace twbq
