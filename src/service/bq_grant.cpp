/*
 * Holds the steps that the OAuth grants share: choosing the client, building the form request,
 * sending it, and storing the token it yields. A request goes out on a link of its own; a 200
 * reply is parsed and its token put into the connection's session under the session mutex, and any
 * other status is posted as an error with secrets masked in the quoted message.
 */
#include "service/bq_grant.h"

#include <algorithm>

#include "runtime/bq_conn.h"
#include "runtime/bq_err.h"
#include "service/built_in_client.h"

namespace twbq {
namespace {

using namespace std::chrono_literals;

// Taken off the lifetime so that a token counts as expired before the service drops it: one good
// for 3600 seconds is held to expire after 3540.
constexpr auto renewal_margin = 60s;
constexpr json_int_t longest_lifetime = std::numeric_limits<std::int32_t>::max();

/// An endpoint's complaint may quote what it was sent.
bq_string without_secrets(bq_string text, const bq_request& request) {
    for (const bq_request_param& parameter : request.parameters) {
        // An empty value would be found at every position and fill the text with asterisks.
        if (!parameter.secret || parameter.value.empty()) continue;
        // The endpoint may quote a value as it was or as it was sent: "a/b" and "a%2Fb" are both
        // masked.
        for (const bq_string& secret : {parameter.value, to_rfc3986(parameter.value)}) {
            // Stepping over the three asterisks just written keeps a secret that itself consists
            // of asterisks from being found again without end.
            for (std::size_t at = 0; (at = text.find(secret, at)) != text.npos; at += 3) {
                text.replace(at, secret.size(), "***");
            }
        }
    }
    return text;
}

SQLRETURN refused_grant(bq_handle_header& caller, const bq_request& request,
                        const bq_response& response) {
    // Outside 300 to 499 the body is not consulted. Within it, a decodable fault gives its code
    // and masked message, and otherwise the status and reason stand in.
    if (!is_refusal(response.status)) {
        return fail_logged(caller, sqlstate::general, "Unexpected response %d", response.status);
    }
    const auto fault = bq_response_decode_fault_reply(response);
    const bq_string text =
        fault ? bq_wprintf("fails to connect <%s: %s>", fault->code,
                           without_secrets(fault->message, request))
              : bq_wprintf("fails to connect <code:%03d [%s]>", response.status, response.reason);
    return fail_logged(caller, sqlstate::general, "Unexpected response %s", text);
}

// A line break in a token would end its header line early. The characters are taken as unsigned,
// so bytes from 0x80 up do not count as control characters. Empty text passes, so callers must
// test for that themselves.
bool fits_in_header(std::string_view text) {
    return std::ranges::none_of(text, [](unsigned char c) { return c < ' '; });
}

}  // namespace

std::optional<oauth_client> find_oauth_client(bq_handle_header& caller) {
    const bq_settings& settings = extract_connection(caller)->settings;
    const auto choose = [](const text_setting& own, std::string_view built_in) {
        return is_given(own) ? *own : bq_string(built_in);
    };
    // The id and the secret fall back to the built-in client separately, and both must end up
    // non-empty.
    oauth_client client{choose(settings.consumer_key, built_in_client_id),
                        choose(settings.consumer_secret, built_in_client_secret)};
    if (!client.id.empty() && !client.secret.empty()) return client;
    fail_logged(caller, sqlstate::general,
                "Consumer_Key and Consumer_Secret are needed: the driver was built without an "
                "OAuth client");
    return std::nullopt;
}

bq_request grant_request(std::string_view endpoint, std::vector<bq_request_param> parameters) {
    return {.method = http_method::post,
            .uri = bq_string(endpoint),
            .parameters = std::move(parameters),
            .reply = reply_kind::confidential,
            .form_body = true};
}

SQLRETURN request_access_token(bq_handle_header& caller, const bq_request& request) {
    const auto response = exchange_once(caller, request, sqlstate::general);
    if (!response) return SQL_ERROR;
    if (response->status != http_ok) return refused_grant(caller, request, *response);
    return take_access_token(caller, parse_json_object(response->body).get(), sqlstate::general);
}

SQLRETURN take_access_token(bq_handle_header& caller, const json_t* reply,
                            const error_description& failure) {
    // An absent token becomes an empty string and is refused below, while an absent type is taken
    // as "Bearer".
    bq_string token(extract_json_string(reply, "access_token").value_or(""));
    bq_string type(extract_json_string(reply, "token_type").value_or("Bearer"));
    if (token.empty() || !fits_in_header(token) || !fits_in_header(type)) {
        return fail_logged(caller, failure, "The token reply holds no access token");
    }
    // `json_integer_value` gives 0 for a missing or non-integer member. The expiry then lies 60
    // seconds in the past, so the token is stored but already counts as expired. Negative values
    // are raised to 0 likewise.
    const std::chrono::seconds lifetime(std::clamp<json_int_t>(
        json_integer_value(json_object_get(reply, "expires_in")), 0, longest_lifetime));

    bq_connection& connection = *extract_connection(caller);
    // The token, its type and its expiry change together under the lock. All checks are done by
    // now, so a refused reply leaves the earlier session as it was.
    const std::lock_guard lock(connection.session_mutex);
    connection.session.access_token = std::move(token);
    connection.session.token_type = std::move(type);
    connection.session.token_expiry = std::chrono::system_clock::now() + lifetime - renewal_margin;
    return SQL_SUCCESS;
}

}  // namespace twbq
