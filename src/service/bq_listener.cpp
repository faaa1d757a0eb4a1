/*
 * Holds a port on the loopback addresses of a host and collects the first line of each HTTP
 * request that arrives there. listen_to_socket gathers the addresses and binds a socket for each,
 * and gives up all of them if one that exists cannot be bound. next_visit then polls the listening
 * sockets and the accepted clients together, in one thread, and hands out one finished request per
 * call. Clients that are not finished stay in `visitors` with what they have sent, so the same
 * listener must be passed to the next call.
 */
#include "service/bq_listener.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace twbq {
namespace {

using std::chrono::steady_clock;

constexpr std::size_t longest_request = 4095;
constexpr std::size_t most_visitors = 16;

struct local_address {
    sockaddr_storage bytes{};
    socklen_t size = 0;

    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&bytes); }
    // The bytes are compared whole, padding included, which is why `bytes` starts out zeroed.
    bool operator==(const local_address& other) const {
        return size == other.size && std::memcmp(&bytes, &other.bytes, size) == 0;
    }
};

template <class Address>
local_address address_of(const Address& address) {
    local_address local;
    std::memcpy(&local.bytes, &address, sizeof address);
    local.size = sizeof address;
    return local;
}

/// Browsers take "localhost" for both loopback addresses, whatever the resolver says of it.
std::vector<local_address> addresses_of(const char* host, int port) {
    sockaddr_in ipv4{};
    ipv4.sin_family = AF_INET;
    ipv4.sin_port = htons(static_cast<std::uint16_t>(port));
    ipv4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sockaddr_in6 ipv6{};
    ipv6.sin6_family = AF_INET6;
    ipv6.sin6_port = ipv4.sin_port;
    ipv6.sin6_addr = in6addr_loopback;
    std::vector<local_address> all{address_of(ipv4), address_of(ipv6)};

    addrinfo wanted{};
    wanted.ai_socktype = SOCK_STREAM;
    wanted.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    // A failed lookup is no error here: the two loopback addresses are still worth holding.
    if (getaddrinfo(host, std::to_string(port).c_str(), &wanted, &found) != 0) return all;
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, freeaddrinfo);
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        local_address local;
        if (entry->ai_addrlen > sizeof local.bytes) continue;
        std::memcpy(&local.bytes, entry->ai_addr, entry->ai_addrlen);
        local.size = entry->ai_addrlen;
        // The resolver often repeats a loopback address; binding it a second time would fail with
        // EADDRINUSE against our own socket and make the whole listener fail.
        if (std::ranges::find(all, local) == all.end()) all.push_back(local);
    }
    return all;
}

std::string text_of(const local_address& address) {
    char host[NI_MAXHOST] = "";
    getnameinfo(address.get(), address.size, host, sizeof host, nullptr, 0, NI_NUMERICHOST);
    return host;
}

/// A listening socket, or none with the reason in `error`.
bq_socket hold(const local_address& address, int& error) {
    const int family = address.bytes.ss_family;
    bq_socket socket(::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket) {
        switch_on(socket, SOL_SOCKET, SO_REUSEADDR);
        // Keeps the IPv6 socket off the IPv4 side of the port, which has a socket of its own in
        // the list.
        if (family == AF_INET6) switch_on(socket, IPPROTO_IPV6, IPV6_V6ONLY);
        if (bind(socket.get(), address.get(), address.size) == 0 && listen(socket.get(), 5) == 0)
            return socket;
    }
    // Read while the socket is still open, since closing it on return could change errno.
    error = errno;
    return bq_socket();
}

/// Reads what has come; true when the request is as complete as it will be read.
bool hear(bq_listener::visitor& visitor) {
    char buffer[longest_request];
    // Never zero: a visitor that has reached the limit counts as finished and leaves the list.
    // After 4000 bytes, for instance, 95 more are read at most.
    const std::size_t room = longest_request - visitor.received.size();
    const std::ptrdiff_t count = socket_read(visitor.client, std::span(buffer, room));
    if (count > 0) visitor.received.append(buffer, static_cast<std::size_t>(count));
    return count <= 0 || visitor.received.size() == longest_request ||
           visitor.received.find_first_of("\r\n") != std::string::npos;
}

// Keeps at most 16 visitors: the seventeenth is added and the one at the front, the longest
// waiting, is closed.
void accept_visitor(bq_listener& listener, const bq_socket& socket) {
    bq_socket client = accept_client(socket);
    if (!client) return;
    listener.visitors.push_back({std::move(client), {}});
    // The oldest has had its chance: a browser sends its request as soon as it connects.
    if (listener.visitors.size() > most_visitors) listener.visitors.pop_front();
}

}  // namespace

bq_listener listen_to_socket(const char* host, int port) {
    bq_listener listener;
    for (const local_address& address : addresses_of(host, port)) {
        int error = 0;
        bq_socket socket = hold(address, error);
        if (socket) {
            listener.sockets.push_back(std::move(socket));
        } else if (error != EAFNOSUPPORT && error != EADDRNOTAVAIL) {
            // Where this host has no such address, nobody can listen; anywhere else the port must
            // be held, or the browser's answer could go to whoever holds it.
            if (error == EADDRINUSE) listener.taken = text_of(address);
            // Lets go of the sockets bound so far. `taken` stays empty for failures other than a
            // port in use, so an empty `sockets` is the sign of failure.
            listener.sockets.clear();
            return listener;
        }
    }
    return listener;
}

bq_visit next_visit(bq_listener& listener, steady_clock::time_point deadline) {
    std::vector<pollfd> watched;
    for (;;) {
        watched.clear();
        for (const bq_socket& socket : listener.sockets)
            watched.push_back({socket.get(), POLLIN, 0});
        for (const auto& visitor : listener.visitors)
            watched.push_back({visitor.client.get(), POLLIN, 0});
        const int ready = poll_until(watched, deadline);
        if (ready < 0) return {visit_wait::failed};
        if (ready == 0) return {visit_wait::timed_out};

        const std::size_t first_visitor = listener.sockets.size();
        auto heard = listener.visitors.begin();
        // Entries in `watched` follow the order of the sockets and then of the visitors. With 2
        // sockets and 3 visitors, `i` runs from 2 to 4 in step with the list.
        for (std::size_t i = first_visitor; heard != listener.visitors.end(); ++heard, ++i) {
            // Hang-ups and errors count as well, because poll reports them unasked; the read then
            // ends the visitor. Others that are ready remain in the list for a later call.
            if (watched[i].revents != 0 && hear(*heard)) break;
        }
        if (heard != listener.visitors.end()) {
            const std::size_t end = heard->received.find_first_of("\r\n");
            // Without a line ending the line is empty, even if the full 4095 bytes have come.
            bq_visit visit{visit_wait::arrived, std::move(heard->client),
                           end == std::string::npos ? "" : heard->received.substr(0, end)};
            listener.visitors.erase(heard);
            return visit;
        }
        // New visitors are accepted only after the list has been walked, as adding or dropping one
        // earlier would put it out of step with `watched`.
        for (std::size_t i = 0; i < first_visitor; ++i) {
            if (watched[i].revents != 0) accept_visitor(listener, listener.sockets[i]);
        }
    }
}

}  // namespace twbq
