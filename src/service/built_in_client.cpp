/*
 * Defines the two constants from build-time macros, without any run-time initialisation.
 */
#include "service/built_in_client.h"

namespace twbq {

constinit const std::string_view built_in_client_id = TWBQ_CLIENT_ID;
constinit const std::string_view built_in_client_secret = TWBQ_CLIENT_SECRET;

}  // namespace twbq
