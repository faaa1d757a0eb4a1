#pragma once

#include <initializer_list>

#include "runtime/bq_conn.h"
#include "runtime/bq_err.h"

// A descriptor is read by the calls of the statements that use it, and by its own: each holds its
// call mutex. So a change holds them all, and fails rather than waits, since such a call may wait
// on the service for as long as that takes.

namespace twbq {

/// What a change to descriptors holds, beside the calling entry point's own lock: each
/// descriptor's lock and that of every statement that uses one, and the lists of their
/// connections, so that no other statement takes one up meanwhile.
class descriptor_hold {
public:
    descriptor_hold(bq_handle_header& caller, std::initializer_list<bq_descriptor*> changed);

    /// False, with nothing held and HY010 posted on the caller, while another call holds one.
    explicit operator bool() const { return held; }

private:
    std::vector<std::unique_lock<std::mutex>> lists, calls;
    bool held = true;
};

}  // namespace twbq
