/*
 * Opens, accepts, reads and writes TCP sockets with plain system calls. Connecting resolves the
 * host to IPv4 addresses, makes a non-blocking socket and starts a connect, whose outcome is
 * collected once the socket is writable. Sends and reads try the call first and turn to
 * `await_ready` only on EAGAIN, so the calling thread's bound limits them, while `poll_until` and
 * `wait_readable` go by an explicit deadline.
 */
#include "service/bq_socket.h"

#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <system_error>

#include "runtime/bq_err.h"
#include "service/bq_wait.h"

namespace twbq {
namespace {

using address_list = std::unique_ptr<addrinfo, decltype(&freeaddrinfo)>;

address_list resolve(const bq_endpoint& peer) {
    addrinfo wanted{};
    wanted.ai_family = AF_INET;
    wanted.ai_socktype = SOCK_STREAM;
    wanted.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const bq_string port = bq_wprintf("%d", peer.port);
    const bool known = getaddrinfo(peer.host.c_str(), port.c_str(), &wanted, &found) == 0;
    return {known ? found : nullptr, freeaddrinfo};
}

/// Non-blocking: every call on it waits in `await_ready`, within the calling thread's bound.
bq_socket new_socket() {
    return bq_socket(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
}

// The call runs anew after EINTR, so a lambda that works out its arguments inside, as in
// `poll_until`, gets fresh ones each time.
template <class Call>
auto despite_signals(Call call) {
    for (;;) {
        const auto result = call();
        if (result >= 0 || errno != EINTR) return result;
    }
}

/// Waits until the socket is ready for `events`, or has an error for the next call to meet. False
/// when the calling thread's bound has ended the wait.
bool await_ready(const bq_socket& socket, short events) {
    pollfd waiting{socket.get(), events, 0};
    for (;;) {
        const wait_step step = next_wait_step();
        // Polling comes before the look at `step.stop`, so a socket that is ready counts even when
        // the bound has just run out and the slice is 0 ms. Without a slice, -1 waits
        // indefinitely.
        const int ready =
            poll(&waiting, 1, step.slice ? static_cast<int>(step.slice->count()) : -1);
        if (ready > 0 || (ready < 0 && errno != EINTR)) return true;
        if (step.stop) return false;
    }
}

/// Returns the error number, or 0.
int connect_socket(const bq_socket& socket, const addrinfo& address) {
    if (connect(socket.get(), address.ai_addr, address.ai_addrlen) == 0) return 0;
    // EINPROGRESS is the usual answer of a non-blocking socket, and after EINTR the connect also
    // goes on in the background, so both are waited for rather than begun again.
    if (errno != EINPROGRESS && errno != EINTR) return errno;
    if (!await_ready(socket, POLLOUT)) {
        // Throws `wait_stopped` when the bound has expired or been cancelled; ETIMEDOUT is the
        // answer only if it returns.
        check_waits();
        return ETIMEDOUT;
    }
    // Writable means only that the connect has finished: SO_ERROR holds 0 for success, or the
    // reason, such as ECONNREFUSED.
    int error = 0;
    socklen_t size = sizeof error;
    return getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &size) == 0 ? error : errno;
}

}  // namespace

bq_socket::~bq_socket() {
    if (descriptor >= 0) close(descriptor);
}

bq_socket connect_to_socket_no_ssl(bq_handle_header& caller, const bq_endpoint& peer) {
    const address_list address = resolve(peer);
    if (!address) {
        fail(caller, sqlstate::cannot_connect, "Failed to find host address '%s'", peer.host);
        return bq_socket();
    }
    bq_socket socket = new_socket();
    if (!socket) {
        fail(caller, sqlstate::cannot_connect, "Failed to create socket");
        return bq_socket();
    }
    if (const int error = connect_socket(socket, *address)) {
        fail(caller, sqlstate::cannot_connect, "OS Error: '%s'",
             std::system_category().message(error));
        return bq_socket();
    }
    switch_on(socket, IPPROTO_TCP, TCP_NODELAY);
    return socket;
}

void switch_on(const bq_socket& socket, int level, int option) {
    const int on = 1;
    setsockopt(socket.get(), level, option, &on, sizeof on);
}

bq_socket accept_client(const bq_socket& listener) {
    return bq_socket(
        despite_signals([&] { return accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC); }));
}

int poll_until(std::span<pollfd> watched, std::chrono::steady_clock::time_point deadline) {
    using namespace std::chrono;
    const auto wait = [&] {
        // Rounds up, so that 0.4 ms left waits 1 ms instead of ending early; a deadline already
        // past becomes 0, which still polls once.
        const auto left = ceil<milliseconds>(deadline - steady_clock::now());
        return poll(watched.data(), watched.size(), static_cast<int>(std::max(left, 0ms).count()));
    };
    return despite_signals(wait);
}

bool wait_readable(const bq_socket& socket, std::chrono::steady_clock::time_point deadline) {
    pollfd waiting{socket.get(), POLLIN, 0};
    // A poll error (-1) counts as readable too, which leaves the next read to meet it.
    return poll_until(std::span(&waiting, 1), deadline) != 0;
}

bool socket_send(const bq_socket& socket, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = despite_signals([&] {
            // Sockets from `accept_client` are not made non-blocking, so the flag does it for each
            // call.
            return send(socket.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        });
        if (sent >= 0) {
            // Of 10 bytes with 6 taken, the last 4 go round again.
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        } else if (errno != EAGAIN || !await_ready(socket, POLLOUT)) {
            return false;
        }
    }
    return true;
}

std::ptrdiff_t socket_read(bq_socket& socket, std::span<char> buffer) {
    for (;;) {
        const ssize_t count = despite_signals(
            [&] { return recv(socket.get(), buffer.data(), buffer.size(), MSG_DONTWAIT); });
        if (count == 0) socket.at_end = true;
        if (count >= 0 || errno != EAGAIN) return count;
        if (!await_ready(socket, POLLIN)) return -1;
    }
}

}  // namespace twbq
