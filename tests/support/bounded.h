#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>

namespace twbq::test {

/// How long a test waits for a call past the call's own bound before it gives up on it: ample on a
/// machine whose every core is busy, yet a call that never returns fails its test within seconds.
inline constexpr std::chrono::seconds patience{10};

/// The longest that a test with a stand-in may run, several times what the slowest takes with
/// sanitizers on a busy machine.
inline constexpr std::chrono::minutes longest_test{2};

/// Ends the test program with `what` as its failure: for a call that is still inside once the test
/// has done what it can to end it, and which the program could only wait for without end.
[[noreturn]] void give_up(const std::string& what);

/// Waits up to `bound` for `work`. Work still inside then fails the test, and has `end` done to
/// make it return (the service let go, say) and `patience` to do so.
template <class T>
void ends_within(std::future<T>& work, std::chrono::milliseconds bound,
                 const std::function<void()>& end) {
    if (work.wait_for(bound) == std::future_status::ready) return;
    ADD_FAILURE() << "A call is still inside after " << bound.count() << " ms";
    end();
    if (work.wait_for(patience) != std::future_status::ready) {
        give_up("A call did not return once it was let go");
    }
}

/// Runs `call` on a thread of its own and gives its result, waiting as `ends_within` does.
template <class Call>
auto bounded(std::chrono::milliseconds bound, Call call, const std::function<void()>& end) {
    auto work = std::async(std::launch::async, std::move(call));
    ends_within(work, bound, end);
    return work.get();
}

/// Ends the test program when the test that made it is still running after `longest_test`, which
/// no call in it that is meant to return comes near. A deadlock thus fails its test in minutes,
/// rather than holding the program until ctest's limit.
class watchdog {
public:
    watchdog();
    ~watchdog();
    watchdog(const watchdog&) = delete;
};

}  // namespace twbq::test
