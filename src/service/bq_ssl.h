#pragma once

#include <openssl/ssl.h>

#include <memory>

#include "service/bq_socket.h"

namespace twbq {

/// Owns an object of a C library that `Release` frees.
template <class T, auto Release>
struct c_release {
    void operator()(T* object) const { Release(object); }
};

template <class T, auto Release>
using c_ptr = std::unique_ptr<T, c_release<T, Release>>;

using ssl_session = c_ptr<SSL, SSL_free>;

/// Runs the client handshake with `host` on the socket, or inside `outer` when that is a proxy's
/// session, and verifies the server. Gives no session after posting 08001.
ssl_session bq_ssl_handshake(bq_handle_header& caller, const bq_string& host, bq_socket& socket,
                             SSL* outer);

bool bq_ssl_send(SSL* session, std::string_view bytes);

/// The count of bytes read, 0 at the end of the stream, or -1.
std::ptrdiff_t bq_ssl_read(SSL* session, const bq_socket& socket, std::span<char> buffer);

/// Posts the errors that OpenSSL has queued for this thread, and gives SQL_ERROR.
SQLRETURN post_ssl_errors(bq_handle_header& caller);

/// Keeps OpenSSL from asking the host's terminal for the pass phrase of a key.
int no_pass_phrase(char*, int, int, void*);

}  // namespace twbq
