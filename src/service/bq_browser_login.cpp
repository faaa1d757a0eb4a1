/*
 * Logs a user in through their own web browser with the OAuth authorization-code grant. The entry
 * point opens the loopback port, prints an address that carries a random state, and answers visits
 * until one brings that state back. The code found there is redeemed at the token endpoint, and
 * the access token lands in the connection's session. Trouble in listening comes back as a message
 * for the caller to report, while a missing client, a taken port or a failed redemption is posted
 * and gives an empty outcome.
 */
#include "service/bq_browser_login.h"

#include <cstdio>

#include "runtime/bq_err.h"
#include "runtime/bq_json.h"
#include "service/bq_crypto.h"
#include "service/bq_grant.h"
#include "service/bq_listener.h"
#include "service/bq_wait.h"

namespace twbq {
namespace {

using std::chrono::steady_clock;

constexpr std::string_view authorization_endpoint = "https://accounts.google.com/o/oauth2/auth";
constexpr const char* loopback_host = "localhost";
constexpr int loopback_port = 8095;
// Bounds the whole wait for the browser, not each visit.
constexpr std::chrono::seconds browser_patience(180);

// These messages leave through `listener_problem` as bare pointers, so they must be literals or
// other storage that outlives the call.
constexpr const char* listener_failed = "Failed to get respose from web browser";
constexpr const char* browser_timed_out = "Timeout waiting on web browser";
constexpr const char* no_code = "Failed to get code from web browser";

constexpr std::string_view closing_page =
    "<html><title>Tarnwick BigQuery ODBC Auth</title><body><h2>OAuth done. Close "
    "browser</h2></body></html>";
constexpr std::string_view refusal_page =
    "<html><title>Tarnwick BigQuery ODBC Auth</title><body><h2>This is not the answer that the "
    "login waits for</h2></body></html>";

bq_string redirect_uri() {
    return bq_wprintf("http://%s:%d", loopback_host, loopback_port);
}

/// The provider hands out a refresh token only where it asks the user for consent, so every login
/// has it ask.
void print_invitation(const oauth_client& client, std::string_view state) {
    // The redirect address and the scope add only ':', '/' and '.' to plain letters and digits,
    // and the state is hexadecimal, so they can stand in the query unescaped.
    const bq_string invitation = bq_wprintf(
        "\nConnect a web browser to: "
        "%s?redirect_uri=%s&scope=%s&response_type=code&access_type=offline&prompt=consent"
        "&client_id=%s&state=%s\n\n",
        authorization_endpoint, redirect_uri(), oauth_scope, client.id, state);
    std::fputs(invitation.c_str(), stdout);
    // A redirected stdout is usually block-buffered; without the flush the address could stay
    // unseen while the login waits for its answer.
    std::fflush(stdout);
}

/// The redirect's code, empty when it has none; nothing when the request does not carry the state
/// that was sent, and so is not the answer to this login.
std::optional<std::string> code_of(std::string_view request_line, std::string_view state) {
    // For "GET /?code=4%2Fab&state=9f HTTP/1.1" the query is "code=4%2Fab&state=9f", and the code
    // comes out as "4/ab" if the state sent was "9f".
    std::string code;
    bool expected = false;
    std::string_view query = split_once(split_once(request_line, '?').second, ' ').first;
    while (!query.empty()) {
        const auto [parameter, rest] = split_once(query, '&');
        const auto [name, value] = split_once(parameter, '=');
        // Decoding comes after the splitting, so an escaped '&' or '=' stays part of its value. If
        // a name is repeated, the last one counts, for the state as well.
        if (name == "code") code = from_rfc3986(value);
        if (name == "state") expected = from_rfc3986(value) == state;
        query = rest;
    }
    // A redirect that reports an error instead of a code still carries the state. It passes here
    // with an empty code, which ends the login rather than prolonging the wait.
    if (!expected) return std::nullopt;
    return code;
}

// `Content-Length` counts the bytes of the page alone, so the page has to be sent exactly as
// passed in.
void answer(const bq_socket& client, std::string_view status, std::string_view page) {
    socket_send(client, bq_wprintf("HTTP/1.0 %s\r\nContent-Length: %d\r\nConnection: close\r\n"
                                   "Content-Type: text/html\r\n\r\n%s",
                                   status, page.size(), page));
}

/// Waits for the request that carries `state`, answering any other one with a refusal. Gives what
/// went wrong, or null with the redirect's code in `code`.
const char* listen_for_response(bq_listener& listener, std::string_view state, std::string& code) {
    const waits_suspended person;  // A login's time-out is meant for programs, not people.
    // Fixed once before the loop, so that stray visits cannot extend the wait.
    const auto deadline = steady_clock::now() + browser_patience;
    for (;;) {
        const bq_visit visit = next_visit(listener, deadline);
        if (visit.outcome == visit_wait::timed_out) return browser_timed_out;
        if (visit.outcome == visit_wait::failed) return listener_failed;
        const auto found = code_of(visit.line, state);
        // Browsers also ask for things such as a site icon. Such a request has no state, gets the
        // 400 page, and leaves the login waiting for the real redirect.
        if (!found) {
            answer(visit.client, "400 Bad Request", refusal_page);
            continue;
        }
        answer(visit.client, "200 OK", closing_page);
        code = *found;
        return code.empty() ? no_code : nullptr;
    }
}

login_outcome redeem(bq_handle_header& caller, const oauth_client& client, const std::string& code,
                     const error_description& failure) {
    // The code and the client secret are marked secret, which blanks them in the trace but not in
    // what is sent.
    const bq_request request =
        grant_request(token_endpoint, {{"grant_type", "authorization_code"},
                                       {"code", code, true},
                                       {"redirect_uri", redirect_uri()},
                                       {"client_id", client.id},
                                       {"client_secret", client.secret, true}});
    const auto response = exchange_once(caller, request, failure);
    if (!response) return {};
    // Only the status is posted; the body of the refusal is not quoted.
    if (response->status != http_ok) {
        fail_logged(caller, failure, "Unexpected response %d", response->status);
        return {};
    }
    const json_ptr reply = parse_json_object(response->body);
    if (take_access_token(caller, reply.get(), failure) == SQL_ERROR) return {};
    // A reply without a refresh token is still a success: by now the access token is in the
    // session, and the caller sees an empty string.
    return {true, bq_string(extract_json_string(reply.get(), "refresh_token").value_or(""))};
}

}  // namespace

login_outcome bq_browser_login(bq_handle_header& caller, login_purpose purpose) {
    const auto client = find_oauth_client(caller);
    if (!client) return {};
    // Passed on to `redeem`, so a taken port and a failed redemption are reported under the same
    // state.
    const error_description& failure =
        purpose == login_purpose::setup_tool ? sqlstate::cannot_connect : sqlstate::general;
    // Listen before inviting: a quick browser must not find the port closed.
    bq_listener listener = listen_to_socket(loopback_host, loopback_port);
    // Tested before the sockets: a partly taken port ends the login even if other sockets could be
    // opened, since the browser might reach the other holder.
    if (!listener.taken.empty()) {
        fail_logged(caller, failure,
                    "Port %d is taken on %s, so the browser's answer could go astray",
                    loopback_port, listener.taken);
        return {};
    }
    // Nothing is posted on this path; the caller learns of it through `listener_problem`.
    if (listener.sockets.empty()) return {false, {}, listener_failed};
    const std::string state = random_hex();
    print_invitation(*client, state);

    std::string code;
    if (const char* problem = listen_for_response(listener, state, code)) {
        return {false, {}, problem};
    }
    return redeem(caller, *client, code, failure);
}

}  // namespace twbq
