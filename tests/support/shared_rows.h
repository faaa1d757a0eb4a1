#pragma once

#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include "support/fixtures.h"

namespace twbq::test {

/// The outcome of a call that has to end within seconds, as one that was cancelled does. Its thread
/// uses the handles, so it cannot be left behind: the test program ends at once without it.
inline std::string outcome_within_seconds(std::future<std::string>& call) {
    if (call.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the call goes on";
        std::fflush(stdout);
        std::quick_exit(1);
    }
    return call.get();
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
        return outcome_within_seconds(running);
    }
};

}  // namespace twbq::test
