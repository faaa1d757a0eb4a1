/*
 * Binds numeric, text and binary buffers through the driver and checks what comes back from the
 * service. One test sends parameters with no column size; the other binds a result column before
 * the driver knows its type. Bound buffers are read or written when the statement runs or fetches,
 * so they have to outlive those calls.
 */
#include "support/fixtures.h"

namespace twbq::test {
namespace {

using Binding = Connected;

TEST_F(Binding, ACharacterOrBinaryParameterNeedsNoColumnSize) {
    // Precision 2, scale 0, sign 1 for positive and a low byte of 42, which reads as 42.
    const SQL_NUMERIC_STRUCT forty_two{2, 0, 1, {42}};
    const std::string numeric(reinterpret_cast<const char*>(&forty_two), sizeof forty_two);
    const std::tuple<SQLSMALLINT, SQLSMALLINT, std::string, SQLLEN, const char*> cases[] = {
        {SQL_C_CHAR, SQL_CHAR, "abc", 3, "abc"},
        {SQL_C_CHAR, SQL_VARCHAR, "", 0, ""},
        {SQL_C_WCHAR, SQL_WCHAR, std::string("a\0b\0", 4), 4, "ab"},
        {SQL_C_WCHAR, SQL_WVARCHAR, "", 0, ""},
        {SQL_C_WCHAR, SQL_WVARCHAR, "", SQL_NULL_DATA, "NULL"},
        {SQL_C_BINARY, SQL_BINARY, "\x01\xFF", 2, "01ff"},
        {SQL_C_BINARY, SQL_VARBINARY, "", 0, ""},
        // A numeric buffer has its own size, and keeps the precision of its type.
        {SQL_C_NUMERIC, SQL_VARCHAR, numeric, sizeof forty_two, "42"},
        {SQL_C_NUMERIC, SQL_WVARCHAR, numeric, sizeof forty_two, "42"},
        {SQL_C_NUMERIC, SQL_INTEGER, numeric, sizeof forty_two, "42"},
        {SQL_C_NUMERIC, SQL_DOUBLE, numeric, sizeof forty_two, "42"},
    };
    // The tuple is copied, so value.data() and &length are writable pointers that last until the
    // query below has run.
    for (auto [c_type, sql_type, value, length, expected] : cases) {
        EXPECT_EQ(stmt(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, c_type, sql_type, 0, 0,
                                        value.data(), 0, &length)),
                  "ok")
            << sql_type;
        EXPECT_EQ(stmt.query("SELECT ?"), expected) << sql_type;
    }
    // An exact numeric type has no such freedom: with a column size of 0 it is refused as an
    // invalid precision.
    SQLLEN length = 2;
    EXPECT_EQ(stmt(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_NUMERIC, 0, 0,
                                    ansi("12"), 0, &length)),
              "error HY104");
}

TEST_F(Binding, ANumericColumnMayBeBoundBeforeItIsDescribed) {
    SQL_NUMERIC_STRUCT total{};
    SQLLEN length = 0;
    const auto first_total = [&] {
        EXPECT_EQ(stmt(SQLFetch(stmt)), "ok");
        SQLFreeStmt(stmt, SQL_CLOSE);
        return std::tuple(total.scale, total.sign, total.val[0], total.val[1], length);
    };
    // The expected total is 19.99: scale 2 and the integer 1999, low byte first, so 207 and 7,
    // since 7 * 256 + 207 = 1999.
    const auto bound = std::tuple<SQLSCHAR, SQLCHAR, SQLCHAR, SQLCHAR, SQLLEN>(
        2, 1, 1999 & 0xFF, 1999 >> 8, sizeof total);

    ASSERT_EQ(stmt(SQLBindCol(stmt, 1, SQL_C_NUMERIC, &total, sizeof total, &length)), "ok");
    ASSERT_EQ(stmt.execute("SELECT total FROM orders ORDER BY id"), "ok");
    EXPECT_EQ(first_total(), bound);

    // A text with markers is not described when it is prepared.
    SQLFreeStmt(stmt, SQL_UNBIND);
    // Cleared so that the values of the first fetch cannot satisfy the second comparison.
    total = {};
    ASSERT_EQ(stmt.prepare("SELECT total FROM orders WHERE id = ?"), "ok");
    ASSERT_EQ(stmt(SQLBindCol(stmt, 1, SQL_C_NUMERIC, &total, sizeof total, &length)), "ok");
    SQLINTEGER id = 10;
    SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, nullptr);
    ASSERT_EQ(stmt(SQLExecute(stmt)), "ok");
    EXPECT_EQ(first_total(), bound);
}

}  // namespace
}  // namespace twbq::test
