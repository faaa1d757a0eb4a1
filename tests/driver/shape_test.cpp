/*
 * Checks what the driver tells of a statement's shape before any row is read: the sizes of a
 * binary column, and whether a text behind comments has columns at all.
 */
#include "support/fixtures.h"

namespace twbq::test {
namespace {

using Shape = Connected;

TEST_F(Shape, ABinaryColumnIsShownInTwiceItsSize) {
    for (const auto& [keys, size] : {std::pair{"", 16384}, {"MaxStringLen=10", 10}}) {
        reconnect(keys);
        ASSERT_EQ(stmt.prepare("SELECT b FROM every_type"), "ok");
        SQLULEN column_size = 0;
        SQLLEN display = 0, older_display = 0;
        SQLDescribeCol(stmt, 1, nullptr, 0, nullptr, nullptr, &column_size, nullptr, nullptr);
        SQLColAttribute(stmt, 1, SQL_DESC_DISPLAY_SIZE, nullptr, 0, nullptr, &display);
        SQLColAttributes(stmt, 1, SQL_COLUMN_DISPLAY_SIZE, nullptr, 0, nullptr, &older_display);
        EXPECT_EQ(column_size, SQLULEN(size)) << keys;
        // Each byte is shown as two hexadecimal digits, so 10 bytes take 20 characters. The limit
        // applies to the bytes, not to the digits.
        EXPECT_EQ(display, 2 * size) << keys;
        EXPECT_EQ(older_display, 2 * size) << keys;
    }
}

TEST_F(Shape, LeadingCommentsDoNotHideTheKindOfAStatement) {
    for (const char* comment : {"/* note */ ", "-- note\n", "# note\n", " \n/* a */-- b\r\n\t"}) {
        const std::string sql = comment + "INSERT INTO customers (id) VALUES (4)"s;
        ASSERT_EQ(stmt.prepare(sql), "ok") << stmt.message();
        // Right after the prepare the INSERT must already be known as a statement without columns,
        // even behind mixed blanks and both kinds of comment.
        EXPECT_EQ(stmt.columns(), 0) << sql;
        ASSERT_EQ(stmt(SQLExecute(stmt)), "ok") << stmt.message();
        EXPECT_EQ(std::pair(stmt.columns(), stmt.row_count()), std::pair(0, 1L)) << sql;
    }
}

}  // namespace
}  // namespace twbq::test
