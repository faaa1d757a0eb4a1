#include "service/bq_wait.h"

#include <algorithm>
#include <limits>
#include <thread>

#include "runtime/bq_err.h"

namespace twbq {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

/// How often a wait looks at the cancel flag.
constexpr milliseconds slice_length = 200ms;

/// A reply that is on its way when SQLCancel comes may name a job that nobody knows yet, and so
/// could not be cancelled: it has this long to come, which keeps the cancel within a second.
constexpr milliseconds cancel_grace = 700ms;

/// How long a job cancel waits for the service, in seconds, when no time-out is set.
constexpr SQLULEN cancel_patience = 5;

thread_local bounded_waits::active* current = nullptr;

wait_bound timed(SQLULEN seconds, const error_description& state, const char* detail = "") {
    if (seconds == 0) return {};
    // Far enough for anyone, and near enough not to overflow the clock.
    const auto allowed =
        std::chrono::seconds(std::min<SQLULEN>(seconds, std::numeric_limits<std::int32_t>::max()));
    return {wait_clock::now() + allowed, &state, detail};
}

wait_bound cancelled_by(wait_bound bound, bq_handle_header& caller) {
    if (caller.tag == bq_statement::own_tag) {
        bound.cancel = &static_cast<bq_statement&>(caller).cancel_requested;
    }
    return bound;
}

bool is_cancelled(const bounded_waits::active& waits) {
    return waits.bound.cancel && waits.bound.cancel->load();
}

bool is_expired(const bounded_waits::active& waits) {
    return waits.bound.deadline && wait_clock::now() >= *waits.bound.deadline;
}

milliseconds until(wait_clock::time_point moment) {
    return std::max(std::chrono::ceil<milliseconds>(moment - wait_clock::now()), 0ms);
}

}  // namespace

SQLRETURN post_stop(bq_handle_header& caller, const wait_stopped& stop) {
    if (*stop.detail == '\0') return fail(caller, *stop.state);
    return fail(caller, *stop.state, "%s", stop.detail);
}

wait_bound login_bound(bq_connection& connection) {
    return timed(connection.attributes.login_timeout, sqlstate::timeout, "Login timeout expired");
}

wait_bound execution_bound(bq_statement& statement) {
    return cancelled_by(
        timed(statement.attributes.query_timeout, sqlstate::timeout, "Timeout Expired"), statement);
}

wait_bound result_bound(bq_statement& statement) {
    if (statement.attributes.query_timeout > 0) return execution_bound(statement);
    return connection_bound(statement);
}

wait_bound connection_bound(bq_handle_header& caller) {
    const SQLULEN seconds = extract_connection(caller)->attributes.connection_timeout;
    return cancelled_by(timed(seconds, sqlstate::connection_timeout), caller);
}

wait_bound cancel_bound(bq_statement& statement) {
    SQLULEN seconds = statement.connection.attributes.connection_timeout;
    if (seconds == 0) seconds = statement.attributes.query_timeout;
    if (seconds == 0) seconds = cancel_patience;
    // The service may have had the cancel all the same, and the call that cancels has an outcome
    // of its own: only a notice is posted.
    return timed(seconds, sqlstate::notice, "The service did not answer the job cancel");
}

bounded_waits::bounded_waits(const wait_bound& bound, bound_use use)
    : own{bound, std::nullopt}, outer(current), installed(use == bound_use::replaces || !current) {
    if (installed) current = &own;
}

bounded_waits::~bounded_waits() {
    if (installed) current = outer;
}

waits_suspended::waits_suspended()
    : outer(std::exchange(current, nullptr)), start(wait_clock::now()) {}

waits_suspended::~waits_suspended() {
    current = outer;
    if (outer && outer->bound.deadline) *outer->bound.deadline += wait_clock::now() - start;
}

void check_waits() {
    if (!current) return;
    if (is_cancelled(*current)) throw wait_stopped(sqlstate::canceled, "Operation Canceled", true);
    if (is_expired(*current)) {
        throw wait_stopped(*current->bound.expired, current->bound.detail, false);
    }
}

std::optional<milliseconds> time_left() {
    if (!current || !current->bound.deadline) return std::nullopt;
    return until(*current->bound.deadline);
}

void pause(milliseconds duration) {
    const auto end = wait_clock::now() + duration;
    for (;;) {
        check_waits();
        const milliseconds left = until(end);
        if (left == 0ms) return;
        const wait_step step = next_wait_step();
        std::this_thread::sleep_for(std::min(left, step.slice.value_or(left)));
    }
}

wait_step next_wait_step() {
    if (!current) return {};
    bounded_waits::active& waits = *current;
    std::optional<wait_clock::time_point> end = waits.bound.deadline;
    if (is_cancelled(waits)) {
        if (!waits.cancel_seen) waits.cancel_seen = wait_clock::now();
        const auto grace_end = *waits.cancel_seen + cancel_grace;
        end = end ? std::min(*end, grace_end) : grace_end;
    }
    if (end && wait_clock::now() >= *end) return {true, 0ms};
    if (!waits.bound.cancel && !end) return {};
    return {false, end ? std::min(slice_length, until(*end)) : slice_length};
}

std::unique_lock<std::mutex> lock_within_bound(std::mutex& mutex) {
    check_waits();
    std::unique_lock lock(mutex, std::try_to_lock);
    if (!lock && !next_wait_step().slice) lock.lock();
    // Another statement's exchange holds it: look often, since it lets go as soon as it is done.
    while (!lock) {
        std::this_thread::sleep_for(2ms);
        check_waits();
        lock.try_lock();
    }
    return lock;
}

}  // namespace twbq
