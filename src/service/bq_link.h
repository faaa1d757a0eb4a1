#pragma once

#include "service/bq_ssl.h"
#include "service/bq_stream.h"

namespace twbq {

/// One TCP connection with the TLS sessions that run on it. Destroying it closes it.
struct bq_link {
    explicit bq_link(bq_socket connected);

    bq_socket socket;
    ssl_session outer_tls;  ///< An https proxy's session, once `tls` runs inside it.
    ssl_session tls;
    bq_stream input;
};

using link_ptr = std::unique_ptr<bq_link>;

/// A link without TLS; null after posting 08001.
link_ptr open_link(bq_handle_header& caller, const bq_endpoint& peer);

/// Starts TLS with `host` on top of what the link already carries. False after posting 08001.
bool start_tls(bq_handle_header& caller, bq_link& link, const bq_string& host);

/// Sends `bytes` whole; the packet dump shows `shown` in their place.
bool link_send(bq_handle_header& caller, bq_link& link, std::string_view bytes,
               std::string_view shown);

/// Closes the link, if there is one, and says so in the trace.
void disconnect_from_socket(bq_handle_header& caller, link_ptr link);

/// Takes the kept-open link, if there is one, away from the caller's connection.
link_ptr take_kept_link(bq_handle_header& caller);

/// False when the peer has closed the link, or has sent something that nobody asked for.
bool is_idle(const bq_link& link);

}  // namespace twbq
