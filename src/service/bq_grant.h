#pragma once

#include "runtime/bq_json.h"
#include "service/bq_http.h"

// What the three OAuth grants have in common.

namespace twbq {

constexpr std::string_view token_endpoint = "https://oauth2.googleapis.com/token";
constexpr std::string_view oauth_scope = "https://www.googleapis.com/auth/bigquery";

struct oauth_client {
    bq_string id, secret;
};

/// The connection's own client, else the built-in one; nothing after posting HY000.
std::optional<oauth_client> find_oauth_client(bq_handle_header& caller);

/// The request for a grant, its parameters in a form body. It carries no earlier token, and its
/// reply stays out of the trace.
bq_request grant_request(std::string_view endpoint, std::vector<bq_request_param> parameters);

/// Asks for an access token and makes it the connection's.
SQLRETURN request_access_token(bq_handle_header& caller, const bq_request& request);

/// Makes the access token of a grant's reply the connection's, for as long as the reply says.
SQLRETURN take_access_token(bq_handle_header& caller, const json_t* reply,
                            const error_description& failure);

}  // namespace twbq
