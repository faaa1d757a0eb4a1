/*
 * Ends the test program when a test runs for too long. A watchdog's constructor stores the test's
 * name and a deadline, and its destructor clears the name; a single background thread, started by
 * the first watchdog, sleeps until either changes or the deadline passes. Name and deadline are
 * shared under one mutex.
 */
#include "support/bounded.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stop_token>
#include <thread>

namespace twbq::test {
namespace {

/// One thread that watches the running test for every watchdog.
struct watcher {
    static watcher& only() {
        static watcher one;
        return one;
    }

    void arm(std::string name) {
        const std::lock_guard lock(mutex);
        test = std::move(name);
        due = std::chrono::steady_clock::now() + longest_test;
        changed.notify_all();
    }

    void watch(const std::stop_token& stop) {
        std::unique_lock lock(mutex);
        while (!stop.stop_requested()) {
            if (test.empty()) {
                changed.wait(lock, stop, [&] { return !test.empty(); });
                continue;
            }
            // A copy, as the next test may be armed before this thread wakes: the name is then not
            // empty, and only the new deadline tells that the old test has ended.
            const auto armed = due;
            const bool moved_on =
                changed.wait_until(lock, stop, armed, [&] { return test.empty() || due != armed; });
            // The wait also returns false when a stop ends it, which is no time-out.
            if (!moved_on && !stop.stop_requested()) {
                const auto seconds = std::chrono::seconds(longest_test).count();
                give_up(test + " is still running after " + std::to_string(seconds) + " s");
            }
        }
    }

    std::mutex mutex;
    std::condition_variable_any changed;
    std::string test;  ///< Empty while none is watched.
    std::chrono::steady_clock::time_point due;
    // Last, so that it starts once the other members exist, and is stopped and joined before they
    // go.
    std::jthread thread{[this](const std::stop_token& stop) { watch(stop); }};
};

}  // namespace

void give_up(const std::string& what) {
    std::printf("\n%s: the test program ends here, as it could only wait on.\n", what.c_str());
    // _Exit runs no destructors, which might wait for the stuck call, and need not flush what was
    // printed.
    std::fflush(stdout);
    std::_Exit(EXIT_FAILURE);
}

watchdog::watchdog() {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    watcher::only().arm(test ? std::string(test->test_suite_name()) + "." + test->name()
                             : "A test");
}

watchdog::~watchdog() {
    watcher::only().arm("");
}

}  // namespace twbq::test
