/*
 * Runs statements with bound parameters through the ODBC functions and compares both the outcome
 * and the diagnostic records left behind. Bindings stay on the statement from one call to the
 * next, so the order of steps within a test matters: a later step adds to, replaces or resets what
 * an earlier one bound.
 */
#include "support/fixtures.h"

namespace twbq::test {
namespace {

// The driver manager reads no record after SQL_SUCCESS, so only here can it be seen that a call
// which succeeds leaves none.
struct ParameterRecords : Connected {
    void bind(SQLUSMALLINT index, SQLSMALLINT c_type, SQLSMALLINT sql_type) {
        // ODBC reads an input value at execution, not here, so value and length are members that
        // outlive this call. All indexes share the one buffer.
        SQLBindParameter(stmt, index, SQL_PARAM_INPUT, c_type, sql_type, 1, 0, value, 2, &length);
    }

    /// The outcome followed by the texts of all the records, which no outcome hides.
    std::string run(const std::string& sql) {
        const std::string result = stmt.execute(sql);
        // A success without records gives "ok " and nothing after the blank, so a record left by
        // an earlier failure would show.
        return result + (result == "ok" ? " " : "\n") + stmt.message();
    }

    char value[2] = "x";
    SQLLEN length = SQL_NTS;
};

const std::string prefix = "[Tarnwick][ZizUruda ZURO Dazaro]";

TEST_F(ParameterRecords, ACallShowsOnlyItsOwnFault) {
    // The first cannot be described; the second has a describe query that the service refuses.
    const std::string undescribed = "SELECT ? AS x",
                      refused = "SELECT id FROM customers WHERE ? = id + ?";
    bind(1, SQL_C_CHAR, SQL_VARCHAR);
    EXPECT_EQ(run(undescribed), "ok ");
    // This text has two markers and only index 1 is bound so far.
    EXPECT_EQ(run(refused), "error 07002\n" + prefix + "COUNT field incorrect\n");
    EXPECT_EQ(run("DELETE FROM missing WHERE a = ?"),
              "error HY000\n" + prefix +
                  "General error: Unexpected response error <404: Not found: Table "
                  "demo-project:shop.missing>\n");
    bind(2, SQL_C_CHAR, SQL_VARCHAR);
    // "x" passes as SQL_VARCHAR but is no number, so both statements now fail on the value. Index
    // 2 had to be bound first, or the count would still be the fault in the longer one.
    bind(1, SQL_C_CHAR, SQL_INTEGER);
    const std::string not_a_number =
        "error 22018\n" + prefix + "Invalid character value for cast specification\n";
    EXPECT_EQ(run(refused), not_a_number);
    EXPECT_EQ(run(undescribed), not_a_number);
    SQLFreeStmt(stmt, SQL_RESET_PARAMS);
    EXPECT_EQ(run("SELECT ?"), "error 07002\n" + prefix + "COUNT field incorrect\n");

    SQLSMALLINT type = 0;
    ASSERT_EQ(stmt.prepare(undescribed), "ok");
    EXPECT_EQ(stmt(SQLDescribeParam(stmt, 1, &type, nullptr, nullptr, nullptr)), "ok");
    // An empty message followed by 12, which is SQL_VARCHAR: the 07002 record from above is gone.
    EXPECT_EQ(stmt.message() + std::to_string(type), "12");
}

TEST_F(ParameterRecords, ATimestampIsDescribedWithItsMicrosecondsWhateverResultsShow) {
    for (const std::string switched : {"0", "1"}) {
        reconnect("HPTimestamp=" + switched);
        ASSERT_EQ(stmt.prepare("SELECT id FROM every_type WHERE ts = ? AND dt = ?"), "ok");
        std::string found;
        for (SQLUSMALLINT index : {1, 2}) {
            SQLSMALLINT type = 0, digits = -1;
            SQLULEN size = 0;
            SQLDescribeParam(stmt, index, &type, &size, &digits, nullptr);
            found += std::to_string(type) + "," + std::to_string(size) + "," +
                     std::to_string(digits) + " ";
        }
        // 93 is SQL_TYPE_TIMESTAMP, 26 the length of 2024-02-10 12:30:45.123456 and 6 its fraction
        // digits.
        EXPECT_EQ(found, "93,26,6 93,26,6 ") << switched;
        EXPECT_EQ(stmt.query("SELECT placed FROM orders WHERE id = 11"),
                  switched == "1" ? "2024-02-10 12:30:45.123456" : "2024-02-10 12:30:45");
    }
}

TEST_F(ParameterRecords, NumberTheParameterFromOne) {
    bind(1, SQL_C_CHAR, SQL_VARCHAR);
    // The message must call this second marker 2; a count from zero would say 1.
    bind(2, SQL_C_BINARY, SQL_LONGVARBINARY);
    EXPECT_THAT(run("SELECT ?, ?"), HasSubstr("found in bq_append_param_data for param 2\n"));
}

}  // namespace
}  // namespace twbq::test
