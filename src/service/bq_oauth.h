#pragma once

#include "runtime/bq_hand.h"

namespace twbq {

/// Obtains an access token by the key file, else the refresh token, else a browser login. The
/// project that a key file names goes to `key_project`. The caller holds the exchange lock.
SQLRETURN bq_oauth_get_access_token(bq_handle_header& caller, bq_string& key_project);

/// Comes before every REST call, under the exchange lock: renews an expired token, and drops a
/// kept-open link that has served long enough.
SQLRETURN check_expiry(bq_handle_header& caller);

/// The value of the "Authorization" header; empty when the connection has no token.
bq_string current_authorization(bq_connection& connection);

}  // namespace twbq
