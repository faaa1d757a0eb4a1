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

void start_link_cycle(bq_handle_header& caller) {
    disconnect_from_socket(caller, take_kept_link(caller));
    bq_session& session = extract_connection(caller)->session;
    session.request_countdown = calls_per_link;
    session.recycle_deadline = std::chrono::system_clock::now() + link_lifetime;
}

SQLRETURN refresh_grant(bq_handle_header& caller, text_setting& refresh_token) {
    if (!is_given(refresh_token)) {
        login_outcome login = bq_browser_login(caller, login_purpose::connect);
        if (login.listener_problem) {
            return fail_logged(caller, sqlstate::general, "%s", login.listener_problem);
        }
        if (login.refresh_token.empty()) return SQL_ERROR;
        refresh_token = std::move(login.refresh_token);
    }
    const auto client = find_oauth_client(caller);
    if (!client) return SQL_ERROR;
    log_msg(caller, trace::detail, "Connecting via OAuth");
    return request_access_token(
        caller, grant_request(token_endpoint, {{"refresh_token", *refresh_token, true},
                                               {"client_id", client->id},
                                               {"client_secret", client->secret, true},
                                               {"grant_type", "refresh_token"}}));
}

}  // namespace

SQLRETURN bq_oauth_get_access_token(bq_handle_header& caller, bq_string& key_project) {
    bq_connection& connection = *extract_connection(caller);
    const SQLRETURN result = is_given(connection.settings.sa_key_file)
                                 ? bq_oauth_get_access_token_sa(caller, key_project)
                                 : refresh_grant(caller, connection.settings.refresh_token);
    start_link_cycle(caller);
    return result;
}

SQLRETURN check_expiry(bq_handle_header& caller) {
    bq_session& session = extract_connection(caller)->session;
    if (session.access_token.empty()) {
        return fail(caller, sqlstate::cannot_connect, "The connection is not open");
    }
    if (session.request_countdown > 0) --session.request_countdown;
    const auto now = std::chrono::system_clock::now();
    if (now > session.token_expiry) {
        bq_string unused_project;  // A renewal never moves the connection to another project.
        return bq_oauth_get_access_token(caller, unused_project);
    }
    if (session.request_countdown == 0 || now > session.recycle_deadline) start_link_cycle(caller);
    return SQL_SUCCESS;
}

bq_string current_authorization(bq_connection& connection) {
    const std::lock_guard lock(connection.session_mutex);
    const bq_session& session = connection.session;
    if (session.access_token.empty()) return {};
    return bq_wprintf("%s %s", session.token_type, session.access_token);
}

}  // namespace twbq
