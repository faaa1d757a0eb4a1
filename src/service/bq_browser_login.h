#pragma once

#include "runtime/bq_hand.h"

namespace twbq {

/// Who the login is for. The setup tool reports the service's failures as 08001.
enum class login_purpose { connect, setup_tool };

struct login_outcome {
    bool granted = false;     ///< The code was redeemed, and its access token is the connection's.
    bq_string refresh_token;  ///< Empty where the provider gave none.
    /// What the listener ran into, for the caller to report. Other failures have been posted.
    const char* listener_problem = nullptr;
};

/// Prints the address to open, waits for the browser's redirect and redeems its code for an
/// access token, and a refresh token where the provider gives one.
login_outcome bq_browser_login(bq_handle_header& caller, login_purpose purpose);

}  // namespace twbq
