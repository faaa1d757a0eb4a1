/*
 * Checks the codes that SQLColAttributes, in its ANSI and wide forms, gives for date and time
 * columns. They follow the ODBC version of the connection: 91, 92 and 93 for version 3, but 9, 10
 * and 11 for version 2.
 */
#include "support/fixtures.h"

namespace twbq::test {
namespace {

using ColumnType = WithService;

TEST_F(ColumnType, OfTheOlderFunctionsIsInTheCodesOfTheConnectionsBehaviour) {
    const std::pair<SQLLEN, std::vector<SQLLEN>> behaviours[] = {
        {SQL_OV_ODBC3, {SQL_TYPE_DATE, SQL_TYPE_TIME, SQL_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP}},
        {SQL_OV_ODBC2, {SQL_DATE, SQL_TIME, SQL_TIMESTAMP, SQL_TIMESTAMP}},
    };
    for (const auto& [version, expected] : behaviours) {
        connection made(version);
        ASSERT_EQ(made.open(usual()), "ok");
        const statement stmt(made);
        ASSERT_EQ(stmt.prepare("SELECT d, t, dt, ts FROM every_type"), "ok");
        std::vector<SQLLEN> ansi_types, wide_types;
        for (SQLUSMALLINT column = 1; column <= 4; ++column) {
            // emplace_back adds a 0 for the call to fill, so a call that writes nothing shows up
            // as a mismatch.
            SQLColAttributes(stmt, column, SQL_COLUMN_TYPE, nullptr, 0, nullptr,
                             &ansi_types.emplace_back());
            SQLColAttributesW(stmt, column, SQL_COLUMN_TYPE, nullptr, 0, nullptr,
                              &wide_types.emplace_back());
        }
        EXPECT_EQ(ansi_types, expected) << version;
        EXPECT_EQ(wide_types, expected) << version;
    }
}

}  // namespace
}  // namespace twbq::test
