#pragma once

#include <poll.h>

#include <chrono>
#include <span>

#include "runtime/bq_hand.h"
#include "service/bq_uri.h"

namespace twbq {

/// Owns a TCP socket, or none.
class bq_socket {
public:
    explicit bq_socket(int descriptor = -1) : descriptor(descriptor) {}
    bq_socket(bq_socket&& other) noexcept : descriptor(std::exchange(other.descriptor, -1)) {}
    ~bq_socket();

    explicit operator bool() const { return descriptor >= 0; }
    int get() const { return descriptor; }

    bool at_end = false;  ///< The peer has closed its side in an orderly way.

private:
    int descriptor;
};

/// Gives no socket after posting 08001. Its waits, here and in `socket_send` and `socket_read`,
/// end with the calling thread's bound (see bq_wait.h).
bq_socket connect_to_socket_no_ssl(bq_handle_header& caller, const bq_endpoint& peer);

/// Sets a socket option that is a flag.
void switch_on(const bq_socket& socket, int level, int option);

/// A client of a listening socket, or none when accepting it failed.
bq_socket accept_client(const bq_socket& listener);

/// The count of `watched` sockets that are ready, 0 when `deadline` came first, or -1. A signal
/// does not break it.
int poll_until(std::span<pollfd> watched, std::chrono::steady_clock::time_point deadline);

/// Whether a read would not block, waiting until `deadline` at the most.
bool wait_readable(const bq_socket& socket, std::chrono::steady_clock::time_point deadline);

/// Sends every byte, without ever raising SIGPIPE. False when that failed or was cut short.
bool socket_send(const bq_socket& socket, std::string_view bytes);

/// The count of bytes read, 0 at the end of the stream, or -1 (also when the bound has ended the
/// wait). A signal does not break it.
std::ptrdiff_t socket_read(bq_socket& socket, std::span<char> buffer);

}  // namespace twbq
