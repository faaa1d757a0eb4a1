#include <list>
#include <thread>

#include "support/running.h"

// Without the driver manager, whose own locks would hide a race in the driver, and which takes a
// cancel between two fetches for a close.

namespace twbq::test {
namespace {

/// The parameter is how many connections the eight threads share.
struct Threads : WithService, testing::WithParamInterface<int> {
    /// Each thread has its own number in its rows, so a reply that went to the wrong one shows.
    static void run_statements(const statement& stmt, SQLINTEGER own) {
        SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &own, 0,
                         nullptr);
        ASSERT_EQ(stmt.prepare("SELECT id + ? FROM customers ORDER BY id"), "ok");
        for (int completed = 0, tries = 0; completed < 12; ++tries) {
            ASSERT_LT(tries, 200);
            SQLFreeStmt(stmt, SQL_CLOSE);
            if (SQLExecute(stmt) != SQL_SUCCESS) continue;  // Cancelled.
            SQLINTEGER value = 0, expected = own;
            SQLRETURN fetched;
            while ((fetched = SQLFetch(stmt)) == SQL_SUCCESS &&
                   SQLGetData(stmt, 1, SQL_C_SLONG, &value, 0, nullptr) == SQL_SUCCESS) {
                EXPECT_EQ(value, ++expected);
            }
            if (fetched == SQL_ERROR) {  // Cancelled while it read a page.
                EXPECT_THAT(stmt.message(), HasSubstr("Operation Canceled"));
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
        std::list<statement> statements;
        for (int i = 0; i < 8; ++i) statements.emplace_back(connections[i % connections.size()]);
        const std::jthread canceller([&](const std::stop_token& stop) {
            while (!stop.stop_requested()) {
                for (const statement& stmt : statements) SQLCancel(stmt);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        std::vector<std::jthread> workers;
        for (const statement& stmt : statements) {
            workers.emplace_back(run_statements, std::cref(stmt), 100 * workers.size());
        }
    }

    EXPECT_GE(service.requests(cancel_call).size(), 4u);
    for (const SQLHDBC each : connections) {
        SQLDisconnect(each);
        SQLFreeHandle(SQL_HANDLE_DBC, each);
    }
}

INSTANTIATE_TEST_SUITE_P(Connections, Threads, testing::Values(1, 4));

TEST_F(Running, NoHandleIsFreedOrResetUnderACall) {
    std::jthread fetcher = fetch_slowly();
    const statement idle(db);
    // The running call's records stay, so each refusal adds to them.
    EXPECT_EQ(stmt(SQLFreeHandle(SQL_HANDLE_STMT, stmt)), "error HY010");
    EXPECT_EQ(stmt(SQLFreeStmt(stmt, SQL_DROP)), "error HY010 HY010");
    EXPECT_EQ(db(SQLDisconnect(db)), "error HY010");
    EXPECT_EQ(db(SQLFreeHandle(SQL_HANDLE_DBC, db)), "error HY010 HY010");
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

TEST_F(Running, AStatementIsClosedOrUnboundOnlyBetweenCalls) {
    for (const SQLUSMALLINT option : {SQL_CLOSE, SQL_UNBIND, SQL_RESET_PARAMS}) {
        std::jthread fetcher = fetch_slowly();
        EXPECT_EQ(stmt(SQLFreeStmt(stmt, option)), "ok") << option;
        fetcher.join();
        EXPECT_EQ(id, 2) << option;
        id = 0;
        SQLFreeStmt(stmt, SQL_UNBIND);
    }
}

}  // namespace
}  // namespace twbq::test
