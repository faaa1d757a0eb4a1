/*
 * Turns a request into HTTP/1.1 text, sends it over a TLS link and reads the reply. A caller first
 * gets a link, kept or new and perhaps through the proxy, then exchanges on it, or has both done
 * on a link that is closed afterwards. The request text can be built in two forms, one for the
 * wire and one for the trace with its secrets left out.
 */
#include "service/bq_http.h"

#include "runtime/bq_conn.h"
#include "runtime/bq_err.h"
#include "service/bq_proxy.h"

namespace twbq {
namespace {

// `left_out` blanks secret parameters and the authorization for the trace; what is sent must be
// built with `sent`.
enum class secrets { sent, left_out };

/// The parameters as a query or a form body, "a=1&b=2".
std::string encoded_parameters(const bq_request& request, secrets mode) {
    std::string text;
    for (const bq_request_param& parameter : request.parameters) {
        if (!text.empty()) text += '&';
        // A hidden value leaves its name in place, so the trace shows "code=&client_id=x".
        text += bq_wprintf(
            "%s=%s", to_rfc3986(parameter.name),
            parameter.secret && mode == secrets::left_out ? "" : to_rfc3986(parameter.value));
    }
    return text;
}

std::string request_text(const bq_request& request, std::string_view host, bool keep_open,
                         secrets mode) {
    const bool hide = mode == secrets::left_out;
    std::string text = request.method == http_method::get
                           ? bq_wprintf("GET %s", request.uri)
                           : bq_wprintf("POST /%s", bq_extract_path(request.uri));
    const std::string parameters = encoded_parameters(request, mode);
    // Parameters outside a form body go into the query, and such a request can still have a body
    // of its own.
    if (!request.form_body && !parameters.empty()) text += "?" + parameters;
    // The length is the one sent, even where the trace leaves a secret out of the body.
    const std::size_t length =
        request.form_body ? encoded_parameters(request, secrets::sent).size() : request.body.size();
    // The service compresses a reply only for a user agent that also names gzip.
    text += bq_wprintf(
        " HTTP/1.1\r\n"
        "Host: %s\r\n"
        "Content-Length: %d\r\n"
        "Content-Type: %s\r\n"
        "User-Agent: twHttp/1.0 (gzip)\r\n",
        host, length,
        request.form_body ? "application/x-www-form-urlencoded"
                          : "application/json; charset=UTF-8");
    if (!request.authorization.empty()) {
        text += bq_wprintf("Authorization: %s\r\n", hide ? "" : request.authorization);
    }
    text += "Accept: application/json\r\nAccept-Encoding: gzip\r\n";
    // The empty line ends the header, so any further header line has to be added before this.
    text += keep_open ? "\r\n" : "Connection: close\r\n\r\n";
    // With `form_body` the parameters are the whole body, and `request.body` is ignored.
    text += request.form_body ? parameters : request.body;
    return text;
}

}  // namespace

link_ptr connect_to_socket(bq_handle_header& caller, std::string_view uri,
                           const error_description& unreachable, link_ptr kept) {
    const auto peer = bq_extract_host(uri);
    if (!peer) {
        fail(caller, sqlstate::cannot_connect, "Unable to extract host from uri");
        return nullptr;
    }
    log_msg(caller, trace::entry, "Connecting to %S, Port %d", peer->host, peer->port);
    const bool proxied = is_given(extract_connection(caller)->settings.proxy);
    // Only an idle link is reused. Any other is disconnected before its replacement is opened.
    if (kept && is_idle(*kept)) {
        if (proxied) log_msg(caller, trace::detail, "Connection persistent");
        return kept;
    }
    disconnect_from_socket(caller, std::move(kept));
    link_ptr link = proxied ? connect_via_proxy(caller, *peer) : open_link(caller, *peer);
    // TLS is started for the target host even when the proxy carries the connection. A link that
    // could not be opened skips this and falls through to the error.
    if (link && start_tls(caller, *link, peer->host)) return link;
    fail_logged(caller, unreachable, "Failed to connect to %S", peer->host);
    return nullptr;
}

std::optional<bq_response> exchange(bq_handle_header& caller, bq_link& link,
                                    const bq_request& request, bool keep_open) {
    // `value()` throws for an address without a host. `connect_to_socket` refuses such an address,
    // so the link must have been made for this same request's address.
    const bq_string host = bq_extract_host(request.uri).value().host;
    const auto text = [&](secrets mode) { return request_text(request, host, keep_open, mode); };
    // The second text is for the trace, and is built only when packets are traced.
    if (!link_send(caller, link, text(secrets::sent),
                   traces(caller, trace::packet) ? text(secrets::left_out) : "")) {
        fail_logged(caller, sqlstate::link_failure, "failed to send the request to %S", host);
        return std::nullopt;
    }
    auto response = bq_response_read(caller, link.input, request.reply);
    if (response) return response;
    // Tells a header that outgrew the reader's limit from a reply that broke off, as both come
    // back empty.
    if (link.input.overlong) {
        fail_logged(caller, sqlstate::link_failure,
                    "the reply from %S has a header too long to read", host);
    } else {
        fail_logged(caller, sqlstate::link_failure, "no complete reply from %S", host);
    }
    return std::nullopt;
}

std::optional<bq_response> exchange_once(bq_handle_header& caller, const bq_request& request,
                                         const error_description& unreachable) {
    link_ptr link = connect_to_socket(caller, request.uri, unreachable);
    if (!link) return std::nullopt;
    // Sending "Connection: close" fits the disconnect that follows, which takes place whether or
    // not a reply came.
    auto response = exchange(caller, *link, request, false);
    disconnect_from_socket(caller, std::move(link));
    return response;
}

}  // namespace twbq
