#include "service/bq_browser_login.h"

#include <cstdio>

#include "runtime/bq_err.h"
#include "runtime/bq_json.h"
#include "service/bq_crypto.h"
#include "service/bq_grant.h"

namespace twbq {
namespace {

using std::chrono::steady_clock;

constexpr std::string_view authorization_endpoint = "https://accounts.google.com/o/oauth2/auth";
constexpr const char* loopback_host = "localhost";
constexpr int loopback_port = 8095;
constexpr std::chrono::seconds browser_patience(180);

constexpr const char* listener_failed = "Failed to get respose from web browser";
constexpr const char* browser_timed_out = "Timeout waiting on web browser";
constexpr const char* no_code = "Failed to get code from web browser";

constexpr std::string_view closing_page =
    "<html><title>Tarnwick BigQuery ODBC Auth</title><body><h2>OAuth done. Close "
    "browser</h2></body></html>";

bq_string redirect_uri() {
    return bq_wprintf("http://%s:%d", loopback_host, loopback_port);
}

void print_invitation(const oauth_client& client, std::string_view state, login_purpose purpose) {
    const bq_string invitation = bq_wprintf(
        "\nConnect a web browser to: "
        "%s?redirect_uri=%s&scope=%s&response_type=code&access_type=offline%s&client_id=%s&state=%s"
        "\n\n",
        authorization_endpoint, redirect_uri(), oauth_scope,
        purpose == login_purpose::setup_tool ? "&approval_prompt=force" : "", client.id, state);
    std::fputs(invitation.c_str(), stdout);
    std::fflush(stdout);
}

/// The request line; nothing when the link broke or stayed silent.
std::optional<std::string> read_from_client(bq_socket& client, steady_clock::time_point deadline) {
    bq_stream stream([&](std::span<char> buffer) {
        return wait_readable(client, deadline) ? socket_read(client, buffer) : -1;
    });
    std::string line;
    if (bq_read_line(stream, line, SIZE_MAX)) return line;
    if (stream.failed) return std::nullopt;
    return "";
}

/// A redirect without the state that was sent is not the answer to this login.
std::string code_of(std::string_view request_line, std::string_view state) {
    std::string code;
    bool expected = false;
    std::string_view query = split_once(split_once(request_line, '?').second, ' ').first;
    while (!query.empty()) {
        const auto [parameter, rest] = split_once(query, '&');
        const auto [name, value] = split_once(parameter, '=');
        if (name == "code") code = from_rfc3986(value);
        if (name == "state") expected = from_rfc3986(value) == state;
        query = rest;
    }
    return expected ? code : "";
}

/// Gives what went wrong, or null with the redirect's code in `code`.
const char* listen_for_response(const bq_socket& listener, std::string_view state,
                                std::string& code) {
    const auto deadline = steady_clock::now() + browser_patience;
    if (!wait_readable(listener, deadline)) return browser_timed_out;
    bq_socket client = accept_client(listener);
    const auto line = client ? read_from_client(client, deadline) : std::nullopt;
    if (!line) return steady_clock::now() >= deadline ? browser_timed_out : listener_failed;
    socket_send(client, bq_wprintf("HTTP/1.0 200 OK\r\nContent-Length: %d\r\nConnection: close\r\n"
                                   "Content-Type: text/html\r\n\r\n%s",
                                   closing_page.size(), closing_page));
    code = code_of(*line, state);
    return code.empty() ? no_code : nullptr;
}

bq_string redeem(bq_handle_header& caller, const oauth_client& client, const std::string& code,
                 const error_description& failure) {
    const bq_request request =
        grant_request(token_endpoint, {{"grant_type", "authorization_code"},
                                       {"code", code, true},
                                       {"redirect_uri", redirect_uri()},
                                       {"client_id", client.id},
                                       {"client_secret", client.secret, true}});
    const auto response = exchange_once(caller, request, failure);
    if (!response) return {};
    if (response->status != http_ok) {
        fail_logged(caller, failure, "Unexpected response %d", response->status);
        return {};
    }
    const json_ptr reply = parse_json_object(response->body);
    const std::string_view token = extract_json_string(reply.get(), "refresh_token").value_or("");
    if (token.empty()) fail(caller, sqlstate::cannot_connect, "Zero length refresh token returned");
    return bq_string(token);
}

}  // namespace

login_outcome bq_browser_login(bq_handle_header& caller, login_purpose purpose) {
    const auto client = find_oauth_client(caller);
    if (!client) return {};
    // Listen before inviting: a quick browser must not find the port closed.
    const bq_socket listener = listen_to_socket({loopback_host, loopback_port});
    if (!listener) return {"", listener_failed};
    const std::string state = random_hex();
    print_invitation(*client, state, purpose);

    std::string code;
    if (const char* problem = listen_for_response(listener, state, code)) return {"", problem};
    const bool for_tool = purpose == login_purpose::setup_tool;
    return {redeem(caller, *client, code, for_tool ? sqlstate::cannot_connect : sqlstate::general)};
}

}  // namespace twbq
