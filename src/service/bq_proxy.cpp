#include "service/bq_proxy.h"

#include "runtime/bq_conn.h"
#include "runtime/bq_err.h"
#include "service/bq_proxy_auth.h"
#include "service/bq_response.h"

namespace twbq {
namespace {

constexpr int authentication_required = 407;

/// Reads "host", "host:port" or "host*port".
std::optional<bq_endpoint> read_address(bq_handle_header& caller, std::string_view text) {
    // The first ':' separates, and '*' counts only where there is no ':'. Thus "proxy:3128" and
    // "proxy*3128" both give port 3128, and "proxy" alone gives https_port.
    std::size_t separator = text.find(':');
    if (separator == text.npos) separator = text.find('*');
    if (separator == text.npos) return bq_endpoint{bq_string(text), https_port};

    const std::string_view host = text.substr(0, separator), digits = text.substr(separator + 1);
    const std::int64_t port = leading_integer(digits);
    log_msg(caller, trace::detail, "found port");
    log_msg(caller, trace::detail, "server: '%s' port '%s'", host, digits);
    log_msg(caller, trace::detail, "port %d", port);
    // Checked as a 64-bit number before the cast to int, so 65536 is refused rather than carried
    // on.
    if (port < 1 || port > 65535) {
        fail(caller, sqlstate::cannot_connect, "Failed to extract numeric port from '%s'", digits);
        return std::nullopt;
    }
    return bq_endpoint{bq_string(host), static_cast<int>(port)};
}

link_ptr open_proxy(bq_handle_header& caller, std::string_view proxy) {
    // take removes the prefix from `proxy`, so that its ':' is not mistaken for the one before the
    // port.
    const bool secure = take(proxy, "https://");
    if (!secure) take(proxy, "http://");
    const auto address = read_address(caller, proxy);
    link_ptr link = address ? open_link(caller, *address) : nullptr;
    if (!link) {
        log_msg(caller, trace::error, "connection to proxy failed");
        fail(caller, sqlstate::cannot_connect, "Conection to proxy failed");
        return nullptr;
    }
    if (secure && !start_tls(caller, *link, address->host)) return nullptr;
    return link;
}

/// The proxy's reply, or what went wrong with the link.
struct tunnel_attempt {
    // `problem` is filled in even when there is a reply, and means something only when `reply` is
    // empty.
    std::optional<bq_response> reply;
    const char* problem;
};

tunnel_attempt bq_connect_post(bq_handle_header& caller, bq_link& link, std::string_view authority,
                               std::string_view credentials = {}) {
    // Built twice, once to send and once for the packet dump, where the credentials are left
    // blank. Without credentials the header is left out altogether.
    const auto request = [&](std::string_view shown) {
        return bq_wprintf(
            "CONNECT %s HTTP/1.1\r\nHost: %s\r\nUser-Agent: twSOAP/1.0\r\n%s\r\n", authority,
            authority, credentials.empty() ? "" : bq_wprintf("Proxy-Authorization: %s\r\n", shown));
    };
    if (!link_send(caller, link, request(credentials), request(""))) {
        return {std::nullopt, "Send to proxy failed"};
    }
    auto reply = bq_response_read(caller, link.input, reply_kind::tunnel);
    return {std::move(reply), link.input.failed ? "read failed" : "read failed (peer shutdown)"};
}

}  // namespace

link_ptr connect_via_proxy(bq_handle_header& caller, const bq_endpoint& target) {
    const bq_string& proxy = *extract_connection(caller)->settings.proxy;
    if (proxy.find('@') != proxy.npos) {  // It holds a password, and so is never shown.
        fail(caller, sqlstate::cannot_connect,
             "Give the proxy's login as ProxyUser and ProxyPassword, not in Proxy");
        return nullptr;
    }
    log_msg(caller, trace::detail, "Open proxy connection to '%S', %d, via '%S', %d", target.host,
            target.port, proxy, 0);
    link_ptr link = open_proxy(caller, proxy);
    if (!link) return nullptr;
    const bq_string authority = bq_wprintf("%s:%d", target.host, target.port);
    // The challenge has to come first: a Digest answer is computed from the nonce in it.
    tunnel_attempt attempt = bq_connect_post(caller, *link, authority);

    if (attempt.reply && attempt.reply->status == authentication_required) {
        const auto answer =
            answer_challenges(caller, parse_challenges(attempt.reply->challenges), authority);
        // answer_challenges has already posted the reason.
        if (!answer) return nullptr;
        // A proxy may close the link after its challenge without saying so, and a moment late.
        const bool reusable = !attempt.reply->closes && is_idle(*link);
        if (reusable) attempt = bq_connect_post(caller, *link, authority, *answer);
        // A new link is needed when the old one was closing or not idle, and also when it looked
        // usable but brought no reply. An overlong reply is no sign of a closed link, so it is not
        // tried again. The answer is used as it is, and a second 407 falls through to the status
        // check below.
        if (!reusable || (!attempt.reply && !link->input.overlong)) {
            link = open_proxy(caller, proxy);
            if (!link) return nullptr;
            attempt = bq_connect_post(caller, *link, authority, *answer);
        }
    }
    // Tested ahead of the general case, whose messages would blame a lost link for a reply that
    // did arrive but was too long.
    if (!attempt.reply && link->input.overlong) {
        log_msg(caller, trace::error, "connection to proxy failed");
        fail(caller, sqlstate::cannot_connect, "Conection to proxy failed: its reply is too long");
        return nullptr;
    }
    if (!attempt.reply) {
        fail(caller, sqlstate::general, "%s", attempt.problem);
        fail(caller, sqlstate::link_failure, "no complete reply from the proxy");
        fail(caller, sqlstate::cannot_connect, "Conection to proxy failed");
        return nullptr;
    }
    if (const int status = attempt.reply->status; status != http_ok) {
        log_msg(caller, trace::error, "connection to proxy failed %d", status);
        fail(caller, sqlstate::cannot_connect, "Conection to proxy failed %d", status);
        return nullptr;
    }
    log_msg(caller, trace::detail, "connection to proxy succeded");
    // Bytes may remain in the link's input after the proxy's reply; start_tls drops them before
    // the target's handshake.
    return link;
}

}  // namespace twbq
