/*
 * Gets access tokens for a connection and decides when its kept-open link is replaced.
 * obtain_token picks the source of the token, both for a connect and for a renewal, and starts a
 * new link cycle afterwards. check_expiry runs ahead of the requests and either renews the token,
 * recycles the link or leaves both alone. The token, its expiry and the link's limits are shared
 * through the connection's session, while the refresh token lives in its settings.
 */
#include "service/bq_oauth.h"

#include "runtime/bq_conn.h"
#include "runtime/bq_err.h"
#include "service/bq_browser_login.h"
#include "service/bq_grant.h"
#include "service/bq_service_account.h"

namespace twbq {
namespace {

constexpr int calls_per_link = 100;
constexpr std::chrono::seconds link_lifetime(30);

// Drops the kept link and resets both limits, the number of calls and the age, together; resetting
// them alone would let an old link go on for another cycle.
void start_link_cycle(bq_handle_header& caller) {
    disconnect_from_socket(caller, take_kept_link(caller));
    bq_session& session = extract_connection(caller)->session;
    session.request_countdown = calls_per_link;
    session.recycle_deadline = std::chrono::system_clock::now() + link_lifetime;
}

/// A login with the browser. Its code brings an access token, and a refresh token only where the
/// user was asked for consent.
SQLRETURN browser_login(bq_handle_header& caller, text_setting& refresh_token) {
    login_outcome login = bq_browser_login(caller, login_purpose::connect);
    if (login.listener_problem) {
        return fail_logged(caller, sqlstate::general, "%s", login.listener_problem);
    }
    if (!login.granted) return SQL_ERROR;
    // Kept in the settings, so that a later renewal takes the refresh branch of obtain_token. When
    // login brings none, the setting is left as it was.
    if (!login.refresh_token.empty()) refresh_token = std::move(login.refresh_token);
    return SQL_SUCCESS;
}

SQLRETURN refresh_grant(bq_handle_header& caller, const bq_string& refresh_token) {
    const auto client = find_oauth_client(caller);
    if (!client) return SQL_ERROR;
    log_msg(caller, trace::detail, "Connecting via OAuth");
    return request_access_token(
        caller, grant_request(token_endpoint, {{"refresh_token", refresh_token, true},
                                               {"client_id", client->id},
                                               {"client_secret", client->secret, true},
                                               {"grant_type", "refresh_token"}}));
}

/// Only a connect may open a browser: a renewal runs inside some other call.
enum class token_use { login, renewal };

// The key file wins over a refresh token, and the browser comes last. A renewal with neither of
// the first two fails with a message that asks for a new connect.
SQLRETURN obtain_token(bq_handle_header& caller, bq_string& key_project, token_use use) {
    bq_settings& settings = extract_connection(caller)->settings;
    SQLRETURN result = SQL_ERROR;
    if (is_given(settings.sa_key_file)) {
        result = bq_oauth_get_access_token_sa(caller, key_project);
    } else if (is_given(settings.refresh_token)) {
        result = refresh_grant(caller, *settings.refresh_token);
    } else if (use == token_use::login) {
        result = browser_login(caller, settings.refresh_token);
    } else {
        fail_logged(caller, sqlstate::general,
                    "The access token has expired, and the browser login gave no refresh token "
                    "to renew it: connect anew to log in again");
    }
    // Done after a failure too, so the link is dropped whatever came of the token.
    start_link_cycle(caller);
    return result;
}

}  // namespace

SQLRETURN bq_oauth_get_access_token(bq_handle_header& caller, bq_string& key_project) {
    return obtain_token(caller, key_project, token_use::login);
}

SQLRETURN check_expiry(bq_handle_header& caller) {
    bq_session& session = extract_connection(caller)->session;
    if (session.access_token.empty()) {
        return fail(caller, sqlstate::cannot_connect, "The connection is not open");
    }
    // After a reset to 100, the next 99 calls leave 99 down to 1; the hundredth reaches 0 and
    // drops the link below, unless time or a renewal did so earlier.
    if (session.request_countdown > 0) --session.request_countdown;
    const auto now = std::chrono::system_clock::now();
    if (now > session.token_expiry) {
        bq_string unused_project;  // A renewal never moves the connection to another project.
        // Returning here skips no recycling, since obtain_token ends with a new link cycle itself.
        return obtain_token(caller, unused_project, token_use::renewal);
    }
    if (session.request_countdown == 0 || now > session.recycle_deadline) start_link_cycle(caller);
    return SQL_SUCCESS;
}

bq_string current_authorization(bq_connection& connection) {
    // Type and token are read under one lock, so that the header cannot pair the old one with the
    // new.
    const std::lock_guard lock(connection.session_mutex);
    const bq_session& session = connection.session;
    if (session.access_token.empty()) return {};
    return bq_wprintf("%s %s", session.token_type, session.access_token);
}

}  // namespace twbq
