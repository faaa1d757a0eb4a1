#pragma once

#include <chrono>
#include <exception>
#include <optional>

#include "runtime/bq_conn.h"
#include "runtime/bq_sqlstate.h"

// Every wait on the service (connecting, the handshake, sending, each byte of a reply, the pause
// between polls and the exchange lock) ends when the call's time-out runs out or the application
// cancels it. The bound belongs to the thread that makes the call, so SQLCancel, on a thread of its
// own, is not held up by the call that it cancels.

namespace twbq {

using wait_clock = std::chrono::steady_clock;

/// What ends the waits of one call: a deadline, the statement's cancel, both or neither.
struct wait_bound {
    std::optional<wait_clock::time_point> deadline;
    const error_description* expired = nullptr;  ///< What is posted when the deadline passes.
    const char* detail = "";
    const std::atomic<bool>* cancel = nullptr;  ///< Set by SQLCancel.
};

/// The call has run out of time or was cancelled. The link it was using is left to close.
struct wait_stopped : std::exception {
    wait_stopped(const error_description& state, const char* detail, bool cancelled)
        : state(&state), detail(detail), cancelled(cancelled) {}

    const char* what() const noexcept override { return detail; }

    const error_description* state;
    const char* detail;
    bool cancelled;
};

/// Posts what ended the call, and gives SQL_ERROR.
SQLRETURN post_stop(bq_handle_header& caller, const wait_stopped& stop);

/// SQL_ATTR_LOGIN_TIMEOUT, for SQLConnect and SQLDriverConnect.
wait_bound login_bound(bq_connection& connection);
/// SQL_ATTR_QUERY_TIMEOUT, for running the statement's text.
wait_bound execution_bound(bq_statement& statement);
/// The query time-out, or else the connection time-out, for what brings a result short of running
/// it: the description of a prepared text, the pages and the catalogs.
wait_bound result_bound(bq_statement& statement);
/// SQL_ATTR_CONNECTION_TIMEOUT, for what no other time-out bounds.
wait_bound connection_bound(bq_handle_header& caller);
/// The connection time-out, else the query time-out, else 5 seconds, for a job cancel; when it
/// runs out, a notice (01000) is posted. Nothing cancels that.
wait_bound cancel_bound(bq_statement& statement);

/// `unless_bounded` leaves the bound of an enclosing call in force: it covers the exchange too.
enum class bound_use { replaces, unless_bounded };

/// Bounds the waits of the calling thread until it is destroyed; an empty bound lifts them.
class bounded_waits {
public:
    explicit bounded_waits(const wait_bound& bound, bound_use use = bound_use::replaces);
    ~bounded_waits();
    bounded_waits(const bounded_waits&) = delete;
    bounded_waits& operator=(const bounded_waits&) = delete;

    /// A bound in force, and when its cancel was first seen.
    struct active {
        wait_bound bound;
        std::optional<wait_clock::time_point> cancel_seen;
    };

private:
    active own;
    active* outer;
    bool installed;
};

/// Lifts the calling thread's bound while it lives, and moves its deadline on by that time.
class waits_suspended {
public:
    waits_suspended();
    ~waits_suspended();
    waits_suspended(const waits_suspended&) = delete;
    waits_suspended& operator=(const waits_suspended&) = delete;

private:
    bounded_waits::active* outer;
    wait_clock::time_point start;
};

/// Throws `wait_stopped` when the calling thread's call has run out of time or was cancelled.
void check_waits();

/// What the deadline leaves, when there is one.
std::optional<std::chrono::milliseconds> time_left();

/// Sleeps for `duration`, unless the bound ends the call first.
void pause(std::chrono::milliseconds duration);

/// How a wait on a socket goes on: block for at most `slice` (without end when there is none),
/// or, after `stop`, look once more and give up.
struct wait_step {
    bool stop = false;
    std::optional<std::chrono::milliseconds> slice;
};

wait_step next_wait_step();

/// Takes the lock, unless the bound ends the call first.
std::unique_lock<std::mutex> lock_within_bound(std::mutex& mutex);

}  // namespace twbq
