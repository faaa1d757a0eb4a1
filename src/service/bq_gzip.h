#pragma once

#include "runtime/bq_hand.h"

namespace twbq {

/// The inflated body; nothing, with an ERROR trace line, when zlib finds it damaged or cut short.
std::optional<std::string> bq_inflate(bq_handle_header& caller, std::string_view body);

}  // namespace twbq
