/*
 * Cuts the link to the service at one exchange after another and checks that the driver gives the
 * right rows or a link error, and that the connection still works afterwards. A separate test
 * interrupts a slow read with a stream of signals.
 */
#include <sys/time.h>

#include <csignal>

#include "faults/scenario.h"

namespace twbq::test {
namespace {

struct CutLink : Scenario, testing::WithParamInterface<std::tuple<std::string, std::string>> {};

TEST_P(CutLink, GivesTheRightRowsOrAnErrorAtEveryExchange) {
    const auto& [fault, framing] = GetParam();
    service.set("'framing': '" + framing + "'");
    int exchange = 0, id = 100;
    for (;; ++exchange) {
        SCOPED_TRACE("exchange " + std::to_string(exchange));
        service.script("", "'fault': '" + fault + "', 'skip': " + std::to_string(exchange));
        const std::string failure = run(route() + key_file(), ++id);
        // The fault was never reached, so this run had no more exchanges to cut and must have gone
        // well.
        if (service.command("unscript")["fired"].text() == "0") {
            EXPECT_EQ(failure, "");
            break;
        }
        // An empty outcome is allowed too: the rows were right in spite of the cut.
        if (!failure.empty()) {
            EXPECT_THAT(failure, HasSubstr("08S01"));
        }
        if (connected) {
            EXPECT_TRUE(work(++id));
        }
    }
    EXPECT_GE(exchange, 11);
    expect_no_insert_ran_twice();
}

INSTANTIATE_TEST_SUITE_P(Sweep, CutLink,
                         testing::Combine(testing::Values("cut_before", "cut_headers", "cut_body"),
                                          testing::Values("chunked", "length", "close")),
                         [](const auto& run) {
                             return std::get<0>(run.param) + "_" + std::get<1>(run.param);
                         });

using Signals = Connected;

TEST_F(Signals, DoNotBreakARead) {
    struct sigaction interrupt {
    }, before{};
    interrupt.sa_handler = [](int) {};  // Without SA_RESTART.
    sigaction(SIGALRM, &interrupt, &before);
    service.script(query_call, "'delay_ms': 200");
    // Every 1000 microseconds, so about 200 signals fall within the delayed reply.
    const itimerval often{{0, 1000}, {0, 1000}}, never{};
    setitimer(ITIMER_REAL, &often, nullptr);
    const std::string rows = stmt.query("SELECT 1");
    // The timer stops before the old handler returns, since an unhandled SIGALRM ends the process.
    setitimer(ITIMER_REAL, &never, nullptr);
    sigaction(SIGALRM, &before, nullptr);
    EXPECT_EQ(rows, "1");
}

}  // namespace
}  // namespace twbq::test
