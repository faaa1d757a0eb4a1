/*
 * Checks how the implementation parameter descriptor of a statement takes SQL types and what it
 * reports back. The fixture fetches the descriptor handle once, and its helpers write to record 1
 * and read it back both as a descriptor record and through SQLDescribeParam. The tests prepare a
 * statement first, because the types start from the columns that the markers are compared with.
 */
#include "support/fixtures.h"

namespace twbq::test {
namespace {

struct ImplementationParameters : Connected {
    ImplementationParameters() { SQLGetStmtAttr(stmt, SQL_ATTR_IMP_PARAM_DESC, &ipd, 0, nullptr); }

    std::string set(SQLSMALLINT field, SQLLEN value) {
        return outcome(SQLSetDescField(ipd, 1, field, number(value), 0), SQL_HANDLE_DESC, ipd);
    }

    /// Type, subtype, precision and scale of record 1; then what SQLDescribeParam says of it.
    std::string record() {
        // All start at zero, so a field that neither call fills shows as 0 in the text and not as
        // leftover memory.
        SQLSMALLINT type = 0, subtype = 0, precision = 0, scale = 0, described = 0, digits = 0;
        SQLULEN size = 0;
        SQLGetDescRec(ipd, 1, nullptr, 0, nullptr, &type, &subtype, nullptr, &precision, &scale,
                      nullptr);
        SQLDescribeParam(stmt, 1, &described, &size, &digits, nullptr);
        return std::to_string(type) + "," + std::to_string(subtype) + "," +
               std::to_string(precision) + "," + std::to_string(scale) + " " +
               std::to_string(described) + "," + std::to_string(size) + "," +
               std::to_string(digits);
    }

    SQLHDESC ipd = SQL_NULL_HDESC;
};

TEST_F(ImplementationParameters, TakeSqlTypes) {
    ASSERT_EQ(stmt.prepare("SELECT id FROM every_type WHERE s = ?"), "ok");
    EXPECT_EQ(record(), "-9,0,16384,0 -9,16384,0");
    // The cases run in order on one record and build on each other. Concise type 93 leaves verbose
    // type 9 with subtype 3; the next case changes the subtype to 1, which turns the described
    // type into 91. Refused values have no expected record.
    const std::tuple<SQLSMALLINT, SQLLEN, const char*, const char*> cases[] = {
        {SQL_DESC_CONCISE_TYPE, SQL_VARCHAR, "ok", "12,0,0,0 12,16384,0"},
        {SQL_DESC_TYPE, SQL_DECIMAL, "ok", "3,0,38,0 3,38,0"},
        {SQL_DESC_TYPE, SQL_WVARCHAR, "ok", "-9,0,0,0 -9,16384,0"},
        {SQL_DESC_CONCISE_TYPE, SQL_BIGINT, "ok", "-5,0,0,0 -5,19,0"},
        {SQL_DESC_CONCISE_TYPE, SQL_TYPE_TIMESTAMP, "ok", "9,3,6,0 93,16384,0"},
        {SQL_DESC_DATETIME_INTERVAL_CODE, SQL_CODE_DATE, "ok", "9,1,0,0 91,16384,0"},
        {SQL_DESC_TYPE, SQL_DOUBLE, "ok", "8,0,0,0 8,15,0"},
        {SQL_DESC_CONCISE_TYPE, SQL_C_DEFAULT, "error HY021", nullptr},
        {SQL_DESC_TYPE, SQL_INTERVAL_DAY, "error HY021", nullptr},
    };
    for (const auto& [field, value, expected, described] : cases) {
        EXPECT_EQ(set(field, value), expected) << value;
        if (described) {
            EXPECT_EQ(record(), described) << value;
        }
    }
}

TEST_F(ImplementationParameters, ARecordSetWholeChangesNothingThatIsSent) {
    ASSERT_EQ(stmt.prepare("SELECT id FROM every_type WHERE n = ? OR bn = ?"), "ok");
    char values[][4] = {"1.5", "2.5"};
    for (SQLUSMALLINT index : {1, 2}) {
        SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_DECIMAL, 3, 1,
                         values[index - 1], 4, nullptr);
    }
    // The column wins over the binding: SQL_DECIMAL with size 3 and scale 1 was bound, yet the
    // record reads NUMERIC with 38 and 9.
    const std::string before = record();
    EXPECT_EQ(before, "2,0,38,9 2,38,9");
    for (SQLUSMALLINT index : {1, 2}) {
        // The call succeeds, but its type, length 20, precision 5 and scale 1 must leave no trace
        // in the record.
        EXPECT_EQ(
            outcome(SQLSetDescRec(ipd, index, SQL_C_CHAR, 0, 20, 5, 1, values[0], nullptr, nullptr),
                    SQL_HANDLE_DESC, ipd),
            "ok");
    }
    EXPECT_EQ(record(), before);
    ASSERT_EQ(stmt(SQLExecute(stmt)), "ok");
    EXPECT_EQ(sent("queryParameters/0/parameterType/type"), "NUMERIC");
    EXPECT_EQ(sent("queryParameters/1/parameterType/type"), "BIGNUMERIC");
    // A record that nothing has described fails the check.
    EXPECT_EQ(outcome(SQLSetDescRec(ipd, 3, SQL_VARCHAR, 0, 0, 0, 0, nullptr, nullptr, nullptr),
                      SQL_HANDLE_DESC, ipd),
              "error HY021");
}

}  // namespace
}  // namespace twbq::test
