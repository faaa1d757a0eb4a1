/*
 * Sends two parameters at execution time through SQLPutData and checks that a refused piece
 * disturbs neither the sequence nor the data gathered so far. Execution stops to ask for data,
 * SQLParamData moves from one parameter to the next, and its last call completes the execution,
 * after which the request must hold abc and 7.
 */
#include "support/fixtures.h"

namespace twbq::test {
namespace {

// A driver manager refuses these calls itself, and ends the sequence after any refusal.
using PiecesUnmanaged = Connected;

TEST_F(PiecesUnmanaged, ARefusedPieceChangesNothing) {
    SQLLEN indicator = SQL_DATA_AT_EXEC;
    std::int32_t seven = 7;
    SQLPOINTER token = nullptr;
    SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 0, 0, number(1), 0,
                     &indicator);
    SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, number(2), 0,
                     &indicator);
    ASSERT_EQ(stmt.execute("SELECT ?, ?"), "need data");
    ASSERT_EQ(stmt(SQLParamData(stmt, &token)), "need data");
    EXPECT_EQ(stmt(SQLPutData(stmt, nullptr, 3)), "error HY009");
    EXPECT_EQ(stmt(SQLPutData(stmt, nullptr, SQL_NTS)), "error HY009");
    EXPECT_EQ(stmt(SQLPutData(stmt, ansi("ab"), 2)), "ok");
    // With "ab" already sent the value can no longer become null, whether or not a pointer comes
    // with the indicator.
    EXPECT_EQ(stmt(SQLPutData(stmt, nullptr, SQL_NULL_DATA)), "error HY020");
    EXPECT_EQ(stmt(SQLPutData(stmt, ansi("c"), SQL_NULL_DATA)), "error HY020");
    EXPECT_EQ(stmt(SQLPutData(stmt, ansi("c"), 1)), "ok");
    ASSERT_EQ(stmt(SQLParamData(stmt, &token)), "need data");
    // SQL_C_SLONG has a fixed size, so the length of 0 is ignored and 7 still arrives. Such a
    // value takes a single piece, hence HY019 for the second.
    EXPECT_EQ(stmt(SQLPutData(stmt, &seven, 0)), "ok");
    EXPECT_EQ(stmt(SQLPutData(stmt, &seven, 0)), "error HY019");
    EXPECT_EQ(stmt(SQLParamData(stmt, &token)), "ok");
    EXPECT_EQ(sent("queryParameters/0/parameterValue/value"), "abc");
    EXPECT_EQ(sent("queryParameters/1/parameterValue/value"), "7");
}

}  // namespace
}  // namespace twbq::test
