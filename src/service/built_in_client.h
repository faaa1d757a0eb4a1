#pragma once

#include <string_view>

namespace twbq {

/// The OAuth client that the library was built with; empty when it was built without one.
extern const std::string_view built_in_client_id;
extern const std::string_view built_in_client_secret;

}  // namespace twbq
