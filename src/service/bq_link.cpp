/*
 * Carries bytes to and from a peer over one TCP connection with up to two nested TLS sessions.
 * open_link connects, start_tls adds a session inside whatever already runs, and link_send writes
 * through the innermost one. Incoming bytes take the same choice in the stream's read callback,
 * which looks at `tls` at each call.
 */
#include "service/bq_link.h"

#include "runtime/bq_conn.h"
#include "runtime/bq_log.h"
#include "service/bq_wait.h"

namespace twbq {

// The callback keeps `this`, so a link must stay at its address; open_link puts it on the heap and
// hands on only the pointer.
bq_link::bq_link(bq_socket connected)
    : socket(std::move(connected)), input([this](std::span<char> buffer) {
          const auto count =
              tls ? bq_ssl_read(tls.get(), socket, buffer) : socket_read(socket, buffer);
          if (count < 0) check_waits();
          return count;
      }) {}

link_ptr open_link(bq_handle_header& caller, const bq_endpoint& peer) {
    bq_socket socket = connect_to_socket_no_ssl(caller, peer);
    return socket ? std::make_unique<bq_link>(std::move(socket)) : nullptr;
}

bool start_tls(bq_handle_header& caller, bq_link& link, const bq_string& host) {
    link.input.unread = {};  // Nothing that came before the handshake may pass for the server's.
    // The old session carries the new one, so it has to outlive this call and must be moved before
    // `tls` is overwritten.
    link.outer_tls = std::move(link.tls);
    link.tls = bq_ssl_handshake(caller, host, link.socket, link.outer_tls.get());
    return link.tls != nullptr;
}

bool link_send(bq_handle_header& caller, bq_link& link, std::string_view bytes,
               std::string_view shown) {
    const bool sent =
        link.tls ? bq_ssl_send(link.tls.get(), bytes) : socket_send(link.socket, bytes);
    if (!sent) check_waits();
    log_pkt(caller, shown, "Sent %d,%d %sbytes", bytes.size(), sent ? std::ssize(bytes) : -1,
            link.tls ? "(SSL) " : "");
    return sent;
}

void disconnect_from_socket(bq_handle_header& caller, link_ptr link) {
    if (!link) return;
    log_msg(caller, trace::detail, "Close connection");
    if (link->tls) log_msg(caller, trace::detail, "Shutdown SSL");
}

link_ptr take_kept_link(bq_handle_header& caller) {
    return link_ptr(extract_connection(caller)->session.link.release());
}

bool is_idle(const bq_link& link) {
    const auto holds_data = [](const ssl_session& tls) {
        return tls && SSL_has_pending(tls.get());
    };
    // Bytes already taken off the socket would not wake the wait, so the buffers are asked first.
    // The wait's deadline is now, so it only looks.
    return link.input.unread.empty() && !holds_data(link.tls) && !holds_data(link.outer_tls) &&
           !wait_readable(link.socket, std::chrono::steady_clock::now());
}

}  // namespace twbq
