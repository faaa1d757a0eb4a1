#include <algorithm>
#include <array>
#include <functional>
#include <future>
#include <list>
#include <map>
#include <thread>

#include "support/running.h"

// Without the driver manager, whose own locks would hide a race in the driver, and which takes a
// cancel between two fetches for a close.

namespace twbq::test {
namespace {

/// The parameter is how many connections the eight threads share.
struct Threads : WithService, testing::WithParamInterface<int> {
    /// Runs a prepared statement to the end of its rows a dozen times, and on while `cancelling`.
    /// Each thread has its own number in its rows, so a reply that went to the wrong one shows.
    static void run_statements(const statement& stmt, SQLINTEGER own,
                               const std::atomic<bool>& cancelling, std::atomic<bool>& cancelled) {
        // A cancel that comes once the call has returned clears its records, as any call does.
        const auto check_cancelled = [&] {
            const std::string message = stmt.message();
            if (message.empty()) return;
            EXPECT_THAT(message, HasSubstr("Operation Canceled"));
            cancelled = true;
        };
        const auto deadline = std::chrono::steady_clock::now() + 1min;
        for (int completed = 0; completed < 12 || cancelling;) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << completed << " runs";
            SQLFreeStmt(stmt, SQL_CLOSE);
            if (SQLExecute(stmt) != SQL_SUCCESS) {
                check_cancelled();
                continue;
            }
            SQLINTEGER value = 0, expected = own;
            SQLRETURN fetched;
            while ((fetched = SQLFetch(stmt)) == SQL_SUCCESS &&
                   SQLGetData(stmt, 1, SQL_C_SLONG, &value, 0, nullptr) == SQL_SUCCESS) {
                EXPECT_EQ(value, ++expected);
            }
            if (fetched == SQL_ERROR) {  // Cancelled while it read a page.
                check_cancelled();
                continue;
            }
            EXPECT_EQ(expected, own + 3) << stmt.message();
            ++completed;
        }
    }
};

TEST_P(Threads, RunStatementsWhileAnotherCancels) {
    service.set("'token_lifetime': 61, 'max_page_rows': 2");  // Renewals fall among the queries.
    const std::string keys =
        "LogFile=" + (scratch_directory() / "threads.log").string() + ";Logging=onerror;" + usual();
    const std::string dsn = add_data_source(keys);
    std::vector<SQLHDBC> connections(GetParam());
    for (SQLHDBC& each : connections) {
        SQLAllocHandle(SQL_HANDLE_DBC, db.environment, &each);
        ASSERT_EQ(SQLConnect(each, ansi(dsn), SQL_NTS, nullptr, 0, nullptr, 0), SQL_SUCCESS);
    }
    // Some jobs run until they are cancelled.
    service.script(query_call,
                   "'times': 4, 'skip': 20, 'reply': {'json': {'jobReference': {'projectId': 'p', "
                   "'jobId': 'j'}}}");
    service.script("/jobs/j/cancel", "'times': -1, 'reply': {'json': {}}");
    service.script("/queries/j($|[?])", "'times': -1, 'reply': {'json': {'jobComplete': false}}");

    {
        std::array<SQLINTEGER, 8> owns{};
        std::list<statement> statements;
        for (std::size_t i = 0; i < owns.size(); ++i) {
            owns[i] = static_cast<SQLINTEGER>(100 * i);
            const statement& stmt = statements.emplace_back(connections[i % connections.size()]);
            ASSERT_EQ(stmt(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0,
                                            0, &owns[i], 0, nullptr)),
                      "ok");
            ASSERT_EQ(stmt.prepare("SELECT id + ? FROM customers ORDER BY id"), "ok");
        }
        // However long a call takes, the cancels go on until each statement has had one of its
        // calls cancelled, and each endless job its cancel; then every statement runs out.
        std::atomic<bool> cancelling = true;
        std::vector<std::atomic<bool>> cancelled(statements.size());
        const std::jthread canceller([&](const std::stop_token& stop) {
            for (int round = 1; cancelling && !stop.stop_requested(); ++round) {
                for (const statement& stmt : statements) SQLCancel(stmt);
                std::this_thread::sleep_for(20ms);
                cancelling =
                    round % 10 != 0 ||
                    !std::ranges::all_of(cancelled, [](const auto& each) { return each.load(); }) ||
                    service.requests("/jobs/j/cancel").size() < 4;
            }
        });
        std::vector<std::jthread> workers;
        for (const statement& stmt : statements) {
            workers.emplace_back(run_statements, std::cref(stmt), owns[workers.size()],
                                 std::cref(cancelling), std::ref(cancelled[workers.size()]));
        }
    }

    EXPECT_GE(service.requests(cancel_call).size(), 4u);
    for (const SQLHDBC each : connections) {
        SQLDisconnect(each);
        SQLFreeHandle(SQL_HANDLE_DBC, each);
    }
}

INSTANTIATE_TEST_SUITE_P(Connections, Threads, testing::Values(1, 4));

/// The states of a statement's first records, each after a blank.
std::string states(SQLHSTMT handle, SQLSMALLINT most) {
    std::string all;
    char state[6];
    for (SQLSMALLINT i = 1; i <= most && SQLGetDiagRec(SQL_HANDLE_STMT, handle, i, ansi(state),
                                                       nullptr, nullptr, 0, nullptr) == SQL_SUCCESS;
         ++i) {
        (all += ' ') += state;
    }
    return all;
}

/// What another thread does to a statement while it runs.
enum class meddling { read_records, cancel, free };

/// Does `what` to `handle` from a thread of its own while the next call on it is inside: it begins
/// once that call has cleared the record left for it, and ends with `stop`. A free that comes after
/// the call succeeds, so the handle is not touched again unless `stop` says that it is still there.
struct Meddler {
    Meddler(SQLHSTMT handle, meddling what) : handle(handle), what(what) {
        SQLSetStmtAttr(handle, 99999, nullptr, 0);  // HY092
        thread = std::jthread([this] { meddle(); });
    }

    void meddle() {
        SQLINTEGER count = 1;
        while (running && count != 0) {
            SQLGetDiagField(SQL_HANDLE_STMT, handle, 0, SQL_DIAG_NUMBER, &count, 0, nullptr);
        }
        while (running) {
            if (what == meddling::cancel) {
                SQLCancel(handle);
            } else if (what == meddling::free) {
                if (SQLFreeHandle(SQL_HANDLE_STMT, handle) == SQL_SUCCESS) {
                    freed = true;
                    return;
                }
                ++refusals;
            } else {
                char state[6], text[512];
                SQLGetDiagField(SQL_HANDLE_STMT, handle, 0, SQL_DIAG_NUMBER, &count, 0, nullptr);
                for (SQLSMALLINT i = 1; i <= count; ++i) {
                    SQLGetDiagRec(SQL_HANDLE_STMT, handle, i, ansi(state), nullptr, ansi(text),
                                  sizeof text, nullptr);
                }
            }
        }
    }

    bool stop() {
        running = false;
        thread.join();
        return !freed;
    }

    SQLHSTMT handle;
    meddling what;
    std::atomic<bool> running = true, freed = false;
    int refusals = 0;
    std::jthread thread;
};

TEST_F(Connected, RecordsStayWholeWhileTheParametersAreDescribed) {
    // The description fails, which leaves records to set apart, and the execution goes on.
    service.command("script",
                    "'match': {'path': '/queries$', 'body': 'dryRun'}, 'times': -1, "
                    "'reply': {'status': 400, 'json': {'error': {'code': 400, 'message': 'no'}}}");
    const char* const text = "SELECT name FROM customers WHERE id = ?";
    SQLINTEGER id = 1;
    for (int round = 0; round < 300; ++round) {
        const auto what = static_cast<meddling>(round % 3);
        const bool executes = round % 2 == 0;
        SQLHSTMT handle = SQL_NULL_HSTMT;
        ASSERT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, db, &handle), SQL_SUCCESS);
        SQLBindParameter(handle, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0,
                         nullptr);
        if (!executes) SQLPrepare(handle, ansi(text), SQL_NTS);
        Meddler meddler(handle, what);
        SQLSMALLINT type = 0;
        const SQLRETURN result =
            executes ? SQLExecDirect(handle, ansi(text), SQL_NTS)
                     : SQLDescribeParam(handle, 1, &type, nullptr, nullptr, nullptr);
        if (!meddler.stop()) continue;
        // A cancel ends the call or not, and one that comes after it clears its records.
        if (what != meddling::cancel) {
            EXPECT_EQ(result, executes ? SQL_SUCCESS : SQL_ERROR) << round;
            // A refusal that came while the call was inside stays, once, after its own records.
            const std::string own = executes ? "" : " HY000 HY000";
            EXPECT_EQ(states(handle, 4), own + (meddler.refusals > 0 ? " HY010" : "")) << round;
        }
        SQLFreeHandle(SQL_HANDLE_STMT, handle);
    }
}

TEST_F(Connected, RefusalsLeaveTheRunningCallItsOwnRecordsFirst) {
    // The reply stalls until the test cuts it, so that every free comes while the call is inside.
    service.script(query_call, "'fault': 'stall_headers'");
    std::jthread runner([&] { EXPECT_EQ(stmt.execute("SELECT 1"), "error 08S01 HY010"); });
    service.await_request(query_call);
    for (int tries = 0; tries < 3000; ++tries) {
        const SQLRETURN refused =
            tries % 2 ? SQLFreeStmt(stmt, SQL_DROP) : SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        ASSERT_EQ(refused, SQL_ERROR);
    }
    service.command("close_links");
}

TEST_F(Connected, AJobIsCancelledOnceWhicheverThreadCancelsIt) {
    // Jobs run until they are cancelled, and the service refuses every cancel, so that no answer
    // marks a job as done: only its first cancel may.
    service.set("'pending_replies': -1");
    service.script(cancel_call, "'times': -1, 'reply': {'status': 503, 'json': {}}");
    {
        const std::jthread canceller([&](const std::stop_token& stop) {
            while (!stop.stop_requested()) {
                SQLCancel(stmt);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        for (int round = 0; round < 10; ++round) {
            EXPECT_EQ(SQLExecDirect(stmt, ansi("INSERT INTO customers (id) VALUES (4)"), SQL_NTS),
                      SQL_ERROR);
            SQLFreeStmt(stmt, SQL_CLOSE);
        }
    }
    std::map<std::string, int> cancels;
    for (const json& request : service.requests(cancel_call)) ++cancels[request["path"].text()];
    EXPECT_FALSE(cancels.empty());
    for (const auto& [path, count] : cancels) EXPECT_EQ(count, 1) << path;
}

TEST_F(Connected, AnImplementationDescriptorIsReadBetweenTheCallsThatReplaceIt) {
    const SQLHDESC columns = stmt.descriptor(SQL_ATTR_IMP_ROW_DESC);
    const SQLHDESC parameters = stmt.descriptor(SQL_ATTR_IMP_PARAM_DESC);
    SQLINTEGER id = 1;
    SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, nullptr);
    const std::jthread reader([&](const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            char name[64];
            SQLSMALLINT type = 0;
            SQLGetDescField(columns, 1, SQL_DESC_NAME, name, sizeof name, nullptr);
            SQLGetDescRec(parameters, 1, ansi(name), sizeof name, nullptr, &type, nullptr, nullptr,
                          nullptr, nullptr, nullptr);
        }
    });
    // Each execution replaces the columns and the description of the parameters, and so does a
    // description of the columns while a marker is not bound.
    for (int round = 0; round < 200; ++round) {
        if (round % 3 == 2) {
            ASSERT_EQ(stmt.prepare("SELECT name FROM customers WHERE id = ? AND city = ?"), "ok");
            ASSERT_EQ(stmt.columns(), 1) << stmt.message();
            continue;
        }
        ASSERT_EQ(
            stmt(SQLExecDirect(stmt,
                               ansi(round % 2 ? "SELECT name FROM customers WHERE id = ?"
                                              : "SELECT id, name FROM customers WHERE id = ?"),
                               SQL_NTS)),
            "ok");
        SQLFreeStmt(stmt, SQL_CLOSE);
    }
}

TEST_F(Connected, TheCountsOfACallAreReadBetweenTheCallsThatSetThem) {
    const std::jthread reader([&](const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            SQLLEN count = 0;
            char function[32];
            for (const SQLSMALLINT id : {SQL_DIAG_ROW_COUNT, SQL_DIAG_CURSOR_ROW_COUNT}) {
                SQLGetDiagField(SQL_HANDLE_STMT, stmt, 0, id, &count, 0, nullptr);
            }
            SQLGetDiagField(SQL_HANDLE_STMT, stmt, 0, SQL_DIAG_DYNAMIC_FUNCTION, function,
                            sizeof function, nullptr);
        }
    });
    for (int round = 0; round < 200; ++round) {
        const char* text =
            round % 2 ? "SELECT id FROM customers" : "DELETE FROM orders WHERE id > 10";
        ASSERT_EQ(stmt(SQLExecDirect(stmt, ansi(text), SQL_NTS)), "ok");
        SQLFreeStmt(stmt, SQL_CLOSE);
    }
}

TEST_F(Running, TheCountsOfACallAreReadWithoutWaitingForTheNext) {
    // The second fetch waits on the service without end, until it is cancelled.
    service.set("'max_page_rows': 1");
    ASSERT_EQ(stmt.execute("SELECT id FROM customers ORDER BY id"), "ok");
    ASSERT_EQ(stmt(SQLFetch(stmt)), "ok");
    const std::size_t pages = service.requests(page_call).size();
    service.script(page_call, "'fault': 'stall_headers'");
    auto fetching = std::async(std::launch::async, [&] { return stmt(SQLFetch(stmt)); });
    service.await_request(page_call, pages + 1);

    auto reading = std::async(std::launch::async, [&] {
        SQLLEN count = -2;
        char function[32] = "?";
        SQLGetDiagField(SQL_HANDLE_STMT, stmt, 0, SQL_DIAG_CURSOR_ROW_COUNT, &count, 0, nullptr);
        SQLGetDiagField(SQL_HANDLE_STMT, stmt, 0, SQL_DIAG_DYNAMIC_FUNCTION, function,
                        sizeof function, nullptr);
        return std::to_string(count) + " " + function;
    });
    const bool answered = reading.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
    EXPECT_EQ(SQLCancel(stmt), SQL_SUCCESS);
    ASSERT_EQ(fetching.wait_for(std::chrono::seconds(3)), std::future_status::ready);
    EXPECT_EQ(fetching.get(), "error HY008");
    EXPECT_TRUE(answered);
    // What the running call's predecessor left, as between the calls.
    EXPECT_EQ(reading.get(), "3 SELECT CURSOR");
}

TEST_F(Running, NoHandleIsFreedOrResetUnderACall) {
    std::jthread fetcher = fetch_slowly();
    const statement idle(db);
    // The running call's records stay, with one refusal after them, however many there are.
    EXPECT_EQ(stmt(SQLFreeHandle(SQL_HANDLE_STMT, stmt)), "error HY010");
    EXPECT_EQ(stmt(SQLFreeStmt(stmt, SQL_DROP)), "error HY010");
    EXPECT_EQ(db(SQLDisconnect(db)), "error HY010");
    EXPECT_EQ(db(SQLFreeHandle(SQL_HANDLE_DBC, db)), "error HY010");
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_ENV, db.environment), SQL_ERROR);
    // Only the busy statement is held back.
    EXPECT_EQ(idle.query("SELECT 7"), "7");
    fetcher.join();
    EXPECT_EQ(id, 2);

    EXPECT_EQ(stmt(SQLFetch(stmt)), "ok");
    EXPECT_EQ(id, 3);
    EXPECT_EQ(db(SQLDisconnect(db)), "ok");
}

TEST_F(Running, KeepsTheDescriptorThatItUses) {
    SQLHDESC rows = SQL_NULL_HDESC;
    ASSERT_EQ(db(SQLAllocHandle(SQL_HANDLE_DESC, db, &rows)), "ok");
    ASSERT_EQ(stmt(SQLSetStmtAttr(stmt, SQL_ATTR_APP_ROW_DESC, rows, 0)), "ok");
    std::jthread fetcher = fetch_slowly();
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_DESC, rows), SQL_ERROR);
    fetcher.join();
    EXPECT_EQ(id, 2);
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_DESC, rows), SQL_SUCCESS);
    EXPECT_EQ(stmt(SQLFetch(stmt)), "ok");
    EXPECT_EQ(id, 2);  // Unbound with the descriptor.
}

TEST_F(Running, NoDescriptorThatItUsesChangesUnderIt) {
    // Its rows descriptor is shared with a statement that is idle.
    SQLHDESC rows = SQL_NULL_HDESC;
    ASSERT_EQ(db(SQLAllocHandle(SQL_HANDLE_DESC, db, &rows)), "ok");
    const statement other(db);
    for (const SQLHSTMT each : {stmt.handle, other.handle}) {
        ASSERT_EQ(SQLSetStmtAttr(each, SQL_ATTR_APP_ROW_DESC, rows, 0), SQL_SUCCESS);
    }
    const SQLHDESC parameters = stmt.descriptor(SQL_ATTR_IMP_PARAM_DESC);
    const SQLHDESC columns = stmt.descriptor(SQL_ATTR_IMP_ROW_DESC);
    std::jthread fetcher = fetch_slowly();

    SQLINTEGER elsewhere = 0;
    SQLLEN length = 0, offset = 0;
    const std::tuple<SQLSMALLINT, SQLHANDLE, std::function<SQLRETURN()>> changes[] = {
        {SQL_HANDLE_DESC, rows, [&] { return SQLSetDescField(rows, 0, SQL_DESC_COUNT, 0, 0); }},
        {SQL_HANDLE_DESC, rows,
         [&] { return SQLSetDescField(rows, 1, SQL_DESC_DATA_PTR, &elsewhere, 0); }},
        {SQL_HANDLE_DESC, rows,
         [&] {
             return SQLSetDescRec(rows, 1, SQL_C_SLONG, 0, 4, 0, 0, &elsewhere, &length, &length);
         }},
        {SQL_HANDLE_DESC, rows, [&] { return SQLCopyDesc(columns, rows); }},
        {SQL_HANDLE_DESC, parameters,
         [&] { return SQLSetDescField(parameters, 1, SQL_DESC_NAME, ansi("p"), SQL_NTS); }},
        {SQL_HANDLE_STMT, stmt,
         [&] { return SQLBindCol(stmt, 1, SQL_C_SLONG, &elsewhere, 0, nullptr); }},
        {SQL_HANDLE_STMT, other,
         [&] { return SQLBindCol(other, 1, SQL_C_SLONG, &elsewhere, 0, nullptr); }},
        {SQL_HANDLE_STMT, other, [&] { return SQLFreeStmt(other, SQL_UNBIND); }},
        // An attribute of the other statement that its rows descriptor holds.
        {SQL_HANDLE_STMT, other,
         [&] { return SQLSetStmtAttr(other, SQL_ATTR_ROW_BIND_OFFSET_PTR, &offset, 0); }},
        {SQL_HANDLE_STMT, stmt,
         [&] {
             return SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                                     &elsewhere, 0, nullptr);
         }},
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        const auto& [type, handle, change] = changes[i];
        EXPECT_EQ(outcome(change(), type, handle), "error HY010") << i;
    }
    fetcher.join();
    EXPECT_EQ(id, 2);
    EXPECT_EQ(elsewhere, 0);
    EXPECT_EQ(stmt(SQLFetch(stmt)), "ok");
    EXPECT_EQ(id, 3);
}

TEST_F(Running, AStatementIsClosedOrUnboundOnlyBetweenCalls) {
    std::jthread fetcher = fetch_slowly();
    // Refused at once, rather than after the call: that may wait on the service without end.
    for (const SQLUSMALLINT option : {SQL_CLOSE, SQL_UNBIND, SQL_RESET_PARAMS}) {
        EXPECT_EQ(stmt(SQLFreeStmt(stmt, option)), "error HY010") << option;
    }
    EXPECT_EQ(stmt(SQLCloseCursor(stmt)), "error HY010");
    fetcher.join();
    EXPECT_EQ(id, 2);
    EXPECT_EQ(stmt(SQLFetch(stmt)), "ok");
    EXPECT_EQ(id, 3);
    EXPECT_EQ(stmt(SQLFreeStmt(stmt, SQL_UNBIND)), "ok");
}

TEST_F(Running, ACancelledRowsetComesAgainWhole) {
    // Through the driver manager, the cursor would be closed by the cancel.
    service.set("'max_page_rows': 2");
    SQLINTEGER ids[3] = {};
    char texts[3][1];  // Each row's text is cut.
    SQLUSMALLINT statuses[3] = {9, 9, 9};
    SQLULEN fetched = 9;
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, number(3), 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, statuses, 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    ASSERT_EQ(stmt.execute("SELECT n, REPEAT('x', n) FROM UNNEST(GENERATE_ARRAY(1, 5)) AS n"),
              "ok");
    SQLBindCol(stmt, 1, SQL_C_SLONG, ids, 0, nullptr);
    SQLBindCol(stmt, 2, SQL_C_CHAR, texts, 1, nullptr);
    const std::size_t pages = service.requests(page_call).size();
    service.script(page_call, "'fault': 'stall_headers'");
    auto fetching = std::async(std::launch::async, [&] { return stmt(SQLFetch(stmt)); });
    service.await_request(page_call, pages + 1);
    EXPECT_EQ(SQLCancel(stmt), SQL_SUCCESS);
    ASSERT_EQ(fetching.wait_for(std::chrono::seconds(3)), std::future_status::ready);
    // The cuts of rows that the application never got are not told.
    EXPECT_EQ(fetching.get(), "error HY008");
    EXPECT_EQ(fetched, 9u);
    EXPECT_THAT(statuses, ElementsAre(9, 9, 9));

    EXPECT_EQ(stmt(SQLFetch(stmt)), "info 01004 01004 01004");
    EXPECT_EQ(stmt.row_numbers(), "1 2 3");
    EXPECT_EQ(fetched, 3u);
    EXPECT_THAT(ids, ElementsAre(1, 2, 3));
    EXPECT_THAT(statuses, testing::Each(SQL_ROW_SUCCESS_WITH_INFO));
    SQLULEN row = 0;
    SQLGetStmtAttr(stmt, SQL_ATTR_ROW_NUMBER, &row, 0, nullptr);
    EXPECT_EQ(row, 1u);
}

}  // namespace
}  // namespace twbq::test

namespace twbq::test {
namespace {

/// Whether a call succeeded and left no record, as it must beside another that was refused.
std::string clean(SQLRETURN result, SQLHSTMT handle) {
    SQLINTEGER count = -1;
    SQLGetDiagField(SQL_HANDLE_STMT, handle, 0, SQL_DIAG_NUMBER, &count, 0, nullptr);
    if (result == SQL_SUCCESS && count == 0) return "ok";
    return outcome(result, SQL_HANDLE_STMT, handle) + " with " + std::to_string(count);
}

/// Two statements that share one explicit rows descriptor: `stmt` is held inside an execution of a
/// job that runs until it is cancelled, while `other` is idle and free for the test's calls.
struct SharedRows : Connected {
    SQLHDESC rows = SQL_NULL_HDESC;
    SQLINTEGER id = 0;  ///< Bound through the shared descriptor.
    // Made after `stmt`, so that a free of the descriptor comes to it first.
    statement other{db};
    std::future<std::string> running;

    ~SharedRows() override {
        if (running.valid()) cancel_the_one_inside();
    }

    void hold_one_inside() {
        ASSERT_EQ(db(SQLAllocHandle(SQL_HANDLE_DESC, db, &rows)), "ok");
        for (const SQLHSTMT each : {stmt.handle, other.handle}) {
            ASSERT_EQ(SQLSetStmtAttr(each, SQL_ATTR_APP_ROW_DESC, rows, 0), SQL_SUCCESS);
        }
        ASSERT_EQ(other(SQLBindCol(other, 1, SQL_C_SLONG, &id, 0, nullptr)), "ok");
        service.set("'pending_replies': -1");
        running = std::async(std::launch::async,
                             [&] { return stmt(SQLExecDirect(stmt, ansi("SELECT 1"), SQL_NTS)); });
        service.await_request(query_call);
        service.set("'pending_replies': 0");
    }

    std::string cancel_the_one_inside() {
        EXPECT_EQ(SQLCancel(stmt), SQL_SUCCESS);
        await(running);
        return running.get();
    }
};

TEST_F(Connected, WhatHoldsAnIdleStatementForAMomentIsWaitedFor) {
    // Each of these holds the statement's lock for a moment, for no call that uses it.
    std::atomic<int> holds = 0;
    SQLINTEGER value = 0;
    const SQLHDESC rows = stmt.descriptor(SQL_ATTR_APP_ROW_DESC);
    const std::function<SQLRETURN()> changes[] = {
        [&] { return SQLBindCol(stmt, 1, SQL_C_SLONG, &value, 0, nullptr); },
        [&] { return SQLSetDescField(rows, 1, SQL_DESC_DATA_PTR, &value, 0); },
        [&] {
            return SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                                    &value, 0, nullptr);
        },
        [&] { return SQLFreeStmt(stmt, SQL_UNBIND); },
        [&] { return SQLFreeStmt(stmt, SQL_CLOSE); },
    };
    const std::jthread holder([&](const std::stop_token& stop) {
        for (SQLLEN count = 0; !stop.stop_requested(); ++holds) {
            SQLCancel(stmt);
            SQLGetDiagField(SQL_HANDLE_STMT, stmt, 0, SQL_DIAG_ROW_COUNT, &count, 0, nullptr);
        }
    });
    // As long as it takes the other thread to hold it often enough to meet each change.
    for (int round = 0; holds < 40000; ++round) {
        for (std::size_t i = 0; i < std::size(changes); ++i) {
            ASSERT_EQ(stmt(changes[i]()), "ok") << round << " " << i;
        }
    }
}

TEST_F(SharedRows, AFreeThatIsRefusedLeavesTheOtherUsersAlone) {
    hold_one_inside();
    std::atomic<int> frees = 0;
    {
        const std::jthread freer([&](const std::stop_token& stop) {
            while (!stop.stop_requested()) {
                EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_DESC, rows), SQL_ERROR);
                ++frees;
            }
        });
        for (int round = 0; round < 40; ++round) {
            ASSERT_EQ(
                clean(SQLExecDirect(other, ansi("SELECT id FROM customers ORDER BY id"), SQL_NTS),
                      other),
                "ok")
                << round;
            for (SQLINTEGER expected = 1; expected <= 3; ++expected) {
                SQLULEN row = 0;
                SQLSMALLINT columns = 0;
                EXPECT_EQ(clean(SQLFetch(other), other), "ok") << round;
                EXPECT_EQ(id, expected);
                EXPECT_EQ(
                    clean(SQLGetStmtAttr(other, SQL_ATTR_ROW_NUMBER, &row, 0, nullptr), other),
                    "ok");
                EXPECT_EQ(row, static_cast<SQLULEN>(expected));
                EXPECT_EQ(clean(SQLNumResultCols(other, &columns), other), "ok");
                char state[6];
                EXPECT_EQ(SQLGetDiagRec(SQL_HANDLE_STMT, other, 1, ansi(state), nullptr, nullptr, 0,
                                        nullptr),
                          SQL_NO_DATA);
            }
            EXPECT_EQ(clean(SQLCloseCursor(other), other), "ok") << round;
        }
    }
    EXPECT_GT(frees, 0);
    EXPECT_THAT(cancel_the_one_inside(), testing::StartsWith("error HY008"));
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_DESC, rows), SQL_SUCCESS);
}

TEST_F(Connected, TheConnectionTimeOutChangesBesideTheCallsThatItBounds) {
    // Each page is bounded by the connection time-out, and so is each job cancel.
    service.set("'max_page_rows': 1");
    const std::jthread setter([&](const std::stop_token& stop) {
        for (SQLULEN seconds = 0; !stop.stop_requested(); seconds = 30 - seconds) {
            SQLSetConnectAttr(db, SQL_ATTR_CONNECTION_TIMEOUT, number(seconds), 0);
        }
    });
    EXPECT_EQ(stmt.query("SELECT id FROM customers ORDER BY id"), "1;2;3");
    for (int round = 0; round < 3; ++round) {
        service.set("'pending_replies': -1");
        auto running = std::async(std::launch::async, [&] {
            return stmt(SQLExecDirect(stmt, ansi("SELECT 1"), SQL_NTS));
        });
        service.await_request(query_call, round + 2);
        EXPECT_EQ(SQLCancel(stmt), SQL_SUCCESS);
        await(running);
        EXPECT_THAT(running.get(), testing::StartsWith("error HY008"));
        SQLFreeStmt(stmt, SQL_CLOSE);
    }
}

}  // namespace
}  // namespace twbq::test
