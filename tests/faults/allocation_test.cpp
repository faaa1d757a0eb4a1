/*
 * Replaces the global `new` and jansson's allocator with one that can fail a single chosen
 * allocation, then repeats a piece of driver work, failing a later allocation each time, until the
 * work ends before the chosen one is reached. A test arms `until_failure`, switches `counting` on
 * just around the driver's call, and afterwards reads the counter to learn whether the failure
 * happened. The result must be right or an error, never a changed value.
 */
#include <fstream>

#include "faults/scenario.h"
#include "support/process.h"

// The driver manager is C and knows no JSON, so while a call is under way every `new` and every
// allocation of jansson's is the driver's.

namespace {

bool counting = false;
// How many counted allocations still succeed before one fails. From 2, the calls see 2, 1 and 0:
// the third fails and leaves -1, and from there the count only falls, so no other fails. A value
// of 0 or more after the work means that the failure was never reached.
long until_failure = -1;

void* allocate(std::size_t size) {
    if (!counting || until_failure-- != 0) return std::malloc(size);
    errno = ENOMEM;
    return nullptr;
}

}  // namespace

[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}

// Goes through the form above, so that an allocation is counted once. The library's default
// `new[]` ends up here as well.
[[gnu::noinline]] void* operator new(std::size_t size) {
    if (void* memory = operator new(size, std::nothrow)) return memory;
    throw std::bad_alloc();
}

[[gnu::noinline]] void operator delete(void* memory) noexcept {
    std::free(memory);
}

[[gnu::noinline]] void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace twbq::test {
namespace {

/// The sweep is dealt out to several tests, which can run side by side.
constexpr int shares = 6;

struct FailedAllocation : Scenario, testing::WithParamInterface<int> {};

TEST_P(FailedAllocation, GivesTheRightRowsOrAnError) {
    json_set_alloc_funcs(allocate, std::free);
    // Counts only inside the call, which keeps the test's own strings out of the sweep.
    in_driver = [](const auto& call) {
        counting = true;
        const SQLRETURN result = call();
        counting = false;
        return result;
    };
    int errors = 0;
    // Each share takes every sixth allocation: share 2 fails numbers 2, 8, 14 and so on.
    for (int allocation = GetParam();; allocation += shares) {
        SCOPED_TRACE("allocation " + std::to_string(allocation));
        until_failure = allocation;
        // Each piece of work inserts an id of its own, here 106 for allocation 3 and 107 for the
        // work after it, so a repeated id means that an INSERT ran twice.
        const std::string failure = run(route() + key_file(), 2 * allocation + 100);
        // Reads the counter and disarms it in one step, so the work below runs undisturbed.
        if (std::exchange(until_failure, -1) >= 0) {
            EXPECT_EQ(failure, "");
            break;
        }
        if (failure.empty()) continue;
        ++errors;
        if (connected) {
            EXPECT_TRUE(work(2 * allocation + 101));
        }
    }
    // More than 50 for each share, so a sweep that hardly disturbs anything does not pass.
    EXPECT_GT(errors, 300 / shares);
    expect_no_insert_ran_twice();
}

using FailedParse = Connected;

// When jansson's token buffer cannot grow, it drops a character and goes on.
TEST_F(FailedParse, NeverChangesAValue) {
    json_set_alloc_funcs(allocate, std::free);
    const std::string value(100, 'x');
    for (int allocation = 0;; ++allocation) {
        next_result("STRING", {"'" + value + "'"});
        until_failure = allocation;
        counting = true;
        const SQLRETURN result = SQLExecDirect(stmt, ansi("SELECT 1"), SQL_NTS);
        counting = false;
        EXPECT_THAT(result == SQL_SUCCESS ? stmt.fetch_all() : stmt(result),
                    testing::AnyOf(value, "error HY001"))
            << allocation;
        service.command("unscript");
        if (std::exchange(until_failure, -1) >= 0) break;
    }
}

TEST_F(FailedParse, NeverChangesTheProjectOfAKeyFile) {
    json_set_alloc_funcs(allocate, std::free);
    const std::string project = "example.com:a-project-with-a-long-name";
    const auto path = scratch_directory() / "long-project.json";
    std::string key = read_file(service["key_file"]);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the driver reads it.
    std::ofstream(path) << key.replace(key.find("demo-project"), 12, project);
    const std::string keys =
        "DRIVER=" TWBQ_LIBRARY ";" + route() + "Dataset=shop;SAKeyFile=" + path.string();
    for (int allocation = 0;; ++allocation) {
        connection fresh;
        until_failure = allocation;
        counting = true;
        const SQLRETURN result = SQLDriverConnect(fresh, nullptr, ansi(keys), SQL_NTS, nullptr, 0,
                                                  nullptr, SQL_DRIVER_NOPROMPT);
        counting = false;
        // A connect may survive the failed allocation, but then the name must be whole.
        if (SQL_SUCCEEDED(result)) {
            char name[64] = "";
            SQLGetConnectAttr(fresh, SQL_ATTR_CURRENT_CATALOG, name, sizeof name, nullptr);
            EXPECT_EQ(name, project) << allocation;
        }
        if (std::exchange(until_failure, -1) >= 0) {
            EXPECT_EQ(fresh(result), "ok");
            break;
        }
    }
}

using BoundFetch = Connected;

TEST_F(BoundFetch, AllocatesNothingForACell) {
    ASSERT_EQ(
        stmt.execute("SELECT s, b, i, f, ok, n, bn, d, t, dt, ts FROM every_type ORDER BY id"),
        "ok");
    char cells[11][256];
    for (SQLUSMALLINT column = 1; column <= std::size(cells); ++column) {
        SQLBindCol(stmt, column, column > 9 ? SQL_C_CHAR : SQL_C_DEFAULT, cells[column - 1],
                   sizeof cells[0], nullptr);
    }
    // The first allocation would fail, and a counter still at 0 afterwards proves that none was
    // tried.
    until_failure = 0;
    counting = true;
    const SQLRETURN result = SQLFetch(stmt);
    counting = false;
    EXPECT_EQ(stmt(result), "ok");
    EXPECT_EQ(std::exchange(until_failure, -1), 0);
}

INSTANTIATE_TEST_SUITE_P(Sweep, FailedAllocation, testing::Range(0, shares));

}  // namespace
}  // namespace twbq::test
