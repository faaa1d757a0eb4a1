#pragma once

#include "runtime/bq_hand.h"

namespace twbq {

/// Who the login is for. The setup tool always asks for consent, since only then is a new refresh
/// token handed out, and reports the service's failures as 08001.
enum class login_purpose { connect, setup_tool };

struct login_outcome {
    bq_string refresh_token;  ///< Empty on failure.
    /// What the listener ran into, for the caller to report. Other failures have been posted.
    const char* listener_problem = nullptr;
};

/// Prints the address to open, waits for the browser's redirect and redeems its code.
login_outcome bq_browser_login(bq_handle_header& caller, login_purpose purpose);

}  // namespace twbq
