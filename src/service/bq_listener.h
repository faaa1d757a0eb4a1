#pragma once

#include <list>

#include "service/bq_socket.h"

namespace twbq {

/// A port held on every loopback address of a host name. The requests that it accepts are read
/// side by side, so that no visitor can hold up another.
struct bq_listener {
    struct visitor {
        bq_socket client;
        std::string received;
    };

    std::vector<bq_socket> sockets;  ///< None when the port could not be held.
    std::list<visitor> visitors;
    std::string taken;  ///< The address on which another program holds the port.
};

/// Holds `port` on each address that a browser may take `host` for, or on none.
bq_listener listen_to_socket(const char* host, int port);

enum class visit_wait { arrived, timed_out, failed };

/// A request as far as the listener reads it.
struct bq_visit {
    visit_wait outcome;
    bq_socket client = bq_socket();
    std::string line = {};  ///< Its first line, without the ending; empty when none came.
};

/// Waits until `deadline` for a request to come as far as its first line, its sender's end or the
/// most bytes that are read of one.
bq_visit next_visit(bq_listener& listener, std::chrono::steady_clock::time_point deadline);

}  // namespace twbq
