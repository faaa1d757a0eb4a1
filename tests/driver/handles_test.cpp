#include "support/running.h"

namespace twbq::test {
namespace {

TEST_F(Running, NeitherItsStatementNorItsSessionGoesUnderAFetch) {
    std::jthread fetcher = fetch_slowly();
    EXPECT_THAT(stmt(SQLFreeStmt(stmt, SQL_DROP)), testing::StartsWith("error HY010"));
    EXPECT_THAT(stmt(SQLCloseCursor(stmt)), testing::StartsWith("error HY010"));
    // The driver manager passes on no record of a failed SQLFreeHandle.
    EXPECT_THAT(stmt(SQLFreeHandle(SQL_HANDLE_STMT, stmt)), testing::StartsWith("error"));
    EXPECT_THAT(db(SQLDisconnect(db)), testing::StartsWith("error HY010"));
    fetcher.join();
    EXPECT_EQ(id, 2);
    EXPECT_EQ(stmt(SQLFetch(stmt)), "ok");
    EXPECT_EQ(id, 3);
    EXPECT_EQ(db(SQLDisconnect(db)), "ok");
}

}  // namespace
}  // namespace twbq::test
