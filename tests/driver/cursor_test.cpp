/*
 * Checks that the driver has one kind of cursor, forward-only, read-only, insensitive and
 * synchronous, and that each way of asking for another says so. Requests go through statement
 * attributes, connection defaults and the ODBC 2 calls, and cursor_of then reads the attributes
 * back for comparison with forward_only. An attribute request is answered with a warning and the
 * value in force, while SQLSetScrollOptions fails. The remaining tests cover the position and the
 * column reads after a block fetch, and the answers of SQLGetInfo.
 */
#include <functional>

#include "support/fixtures.h"

namespace twbq::test {
namespace {

const std::string three_rows = "SELECT id FROM customers ORDER BY id";

/// The type, concurrency, scrollability, sensitivity and asynchrony of a statement's cursor.
std::vector<SQLULEN> cursor_of(SQLHSTMT stmt) {
    // The values are collected in the order of the list below, and forward_only must keep the same
    // order, since the two vectors are compared element by element.
    std::vector<SQLULEN> values;
    for (const SQLINTEGER id :
         {SQL_ATTR_CURSOR_TYPE, SQL_ATTR_CONCURRENCY, SQL_ATTR_CURSOR_SCROLLABLE,
          SQL_ATTR_CURSOR_SENSITIVITY, SQL_ATTR_ASYNC_ENABLE}) {
        // The 99 stays in place if the driver writes nothing, and it matches none of the expected
        // values. The pointer into the vector is used only during this call, so later growth of
        // the vector does no harm.
        SQLGetStmtAttr(stmt, id, &values.emplace_back(99), 0, nullptr);
    }
    return values;
}

const std::vector<SQLULEN> forward_only = {SQL_CURSOR_FORWARD_ONLY, SQL_CONCUR_READ_ONLY,
                                           SQL_NONSCROLLABLE, SQL_INSENSITIVE,
                                           SQL_ASYNC_ENABLE_OFF};

/// Every value that asks for a cursor other than the forward-only, read-only, synchronous one.
const std::pair<SQLINTEGER, SQLULEN> other_cursors[] = {
    {SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_STATIC},    {SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_KEYSET_DRIVEN},
    {SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_DYNAMIC},   {SQL_ATTR_CONCURRENCY, SQL_CONCUR_LOCK},
    {SQL_ATTR_CONCURRENCY, SQL_CONCUR_VALUES},    {SQL_ATTR_CURSOR_SCROLLABLE, SQL_SCROLLABLE},
    {SQL_ATTR_CURSOR_SENSITIVITY, SQL_SENSITIVE}, {SQL_ATTR_ASYNC_ENABLE, SQL_ASYNC_ENABLE_ON},
};

using Cursor = Connected;

// 01S02 means that the call succeeded with another value in place of the one asked for. A client
// that checks only for failure would miss this, so the attributes are read back as well.
TEST_F(Cursor, AStaticCursorAskedForIsNotPromised) {
    EXPECT_EQ(stmt(SQLSetStmtAttr(stmt, SQL_ATTR_CURSOR_TYPE, number(SQL_CURSOR_STATIC), 0)),
              "info 01S02");
    EXPECT_THAT(stmt.message(), HasSubstr("Option value changed"));
    EXPECT_EQ(cursor_of(stmt), forward_only);
    // So a client that reads the cursor back walks it forward and sees every row.
    ASSERT_EQ(stmt.execute(three_rows), "ok");
    std::string rows;
    SQLINTEGER id = 0;
    // Bound once before the loop; each fetch then writes the next id into the same variable, and
    // the three ids join into "123".
    SQLBindCol(stmt, 1, SQL_C_SLONG, &id, 0, nullptr);
    while (SQLFetchScroll(stmt, SQL_FETCH_NEXT, 0) == SQL_SUCCESS) rows += std::to_string(id);
    EXPECT_EQ(rows, "123");
}

// Sends each request through the ANSI, the wide and the ODBC 2 entry points, which must all answer
// alike. The attributes are read only after all the requests, so a change left behind by any of
// them would show.
TEST_F(Cursor, EachAttributeKeepsTheValueInForce) {
    for (const auto& [id, value] : other_cursors) {
        EXPECT_EQ(stmt(SQLSetStmtAttr(stmt, id, number(static_cast<SQLLEN>(value)), 0)),
                  "info 01S02")
            << id << '=' << value;
        EXPECT_EQ(stmt(SQLSetStmtAttrW(stmt, id, number(static_cast<SQLLEN>(value)), 0)),
                  "info 01S02")
            << id << '=' << value;
        // Scrollability and sensitivity have negative identifiers, which the unsigned option
        // number of SQLSetStmtOption cannot carry.
        if (id >= 0) {
            EXPECT_EQ(stmt(SQLSetStmtOption(stmt, id, value)), "info 01S02") << id;
        }
    }
    EXPECT_EQ(cursor_of(stmt), forward_only);

    // What the cursor is may be said again, and no longer sets the other attributes.
    const std::pair<SQLINTEGER, SQLULEN> offered[] = {
        {SQL_ATTR_CURSOR_SENSITIVITY, SQL_INSENSITIVE}, {SQL_ATTR_CURSOR_TYPE, 0},
        {SQL_ATTR_CONCURRENCY, SQL_CONCUR_READ_ONLY},   {SQL_ATTR_CURSOR_SCROLLABLE, 0},
        {SQL_ATTR_ASYNC_ENABLE, SQL_ASYNC_ENABLE_OFF},
    };
    for (const auto& [id, value] : offered) {
        EXPECT_EQ(stmt(SQLSetStmtAttr(stmt, id, number(static_cast<SQLLEN>(value)), 0)), "ok")
            << id;
    }
    EXPECT_EQ(cursor_of(stmt), forward_only);
    // SQL_UNSPECIFIED is accepted without a warning and is stored as given, so the sensitivity no
    // longer reads back as SQL_INSENSITIVE.
    EXPECT_EQ(stmt(SQLSetStmtAttr(stmt, SQL_ATTR_CURSOR_SENSITIVITY, number(SQL_UNSPECIFIED), 0)),
              "ok");
    SQLULEN sensitivity = 99;
    SQLGetStmtAttr(stmt, SQL_ATTR_CURSOR_SENSITIVITY, &sensitivity, 0, nullptr);
    EXPECT_EQ(sensitivity, SQLULEN{SQL_UNSPECIFIED});
}

TEST_F(Cursor, TheConnectionsDefaultsKeepTheValueInForce) {
    for (const auto& [id, value] : other_cursors) {
        if (id < 0) continue;  // The driver manager takes these for statements alone.
        EXPECT_EQ(db(SQLSetConnectAttr(db, id, number(static_cast<SQLLEN>(value)), 0)),
                  "info 01S02")
            << id << '=' << value;
        EXPECT_EQ(db(SQLSetConnectOption(db, id, value)), "info 01S02") << id;
        EXPECT_THAT(db.message(), HasSubstr("Option value changed"));
        SQLULEN read = 99;
        SQLGetConnectAttr(db, id, &read, 0, nullptr);
        // Of the attributes that reach this line, only concurrency has a default other than 0:
        // forward-only and asynchrony off are both 0.
        EXPECT_EQ(read, id == SQL_ATTR_CONCURRENCY ? SQL_CONCUR_READ_ONLY : 0u) << id;
    }
    // A statement made after the refused requests takes its defaults from the connection, so it
    // would show any value that had been kept there.
    EXPECT_EQ(cursor_of(statement(db)), forward_only);
}

// Unlike an attribute, this call has no substitute to offer: a cursor of another kind is an error.
// S1C00 is the ODBC 2 form of HYC00.
TEST_F(Cursor, ScrollOptionsTakeOnlyTheCursorThereIs) {
    // An ODBC 2 application, which calls this function, sees the driver's own states.
    connection older(SQL_OV_ODBC2);
    ASSERT_EQ(older.open(usual()), "ok");
    const statement old(older);
    const auto rowset = [&] {
        SQLULEN size = 0;
        SQLGetStmtOption(old, SQL_ROWSET_SIZE, &size);
        return size;
    };
    const std::pair<SQLUSMALLINT, SQLLEN> others[] = {
        {SQL_CONCUR_LOCK, SQL_SCROLL_FORWARD_ONLY},
        {SQL_CONCUR_VALUES, SQL_SCROLL_FORWARD_ONLY},
        {SQL_CONCUR_READ_ONLY, SQL_SCROLL_STATIC},
        {SQL_CONCUR_READ_ONLY, SQL_SCROLL_KEYSET_DRIVEN},
        {SQL_CONCUR_READ_ONLY, SQL_SCROLL_DYNAMIC},
    };
    for (const auto& [concurrency, keyset] : others) {
        EXPECT_EQ(old(SQLSetScrollOptions(old, concurrency, keyset, 5)), "error S1C00")
            << concurrency << ',' << keyset;
    }
    EXPECT_THAT(old.message(), HasSubstr("Driver not capable"));
    // The refused calls asked for a rowset of 5. The size must still be 1, which shows that a
    // failed call changes nothing, not even the part that could have been granted.
    EXPECT_EQ(rowset(), 1u);
    EXPECT_EQ(cursor_of(old), forward_only);

    EXPECT_EQ(old(SQLSetScrollOptions(old, SQL_CONCUR_READ_ONLY, SQL_SCROLL_FORWARD_ONLY, 10)),
              "ok");
    EXPECT_EQ(rowset(), 10u);
    EXPECT_EQ(cursor_of(old), forward_only);
}

// Eight rows in rowsets of three start at rows 1, 4 and 7. The last rowset holds only two rows,
// yet SQLGetData is refused there too.
TEST_F(Cursor, ABlockFetchStandsOnTheFirstRowOfItsRowset) {
    const auto row_number = [&] {
        SQLULEN row = 99;
        SQLGetStmtAttr(stmt, SQL_ATTR_ROW_NUMBER, &row, 0, nullptr);
        return row;
    };
    // The bound column and the other one: the driver reads no column of a rowset of several rows.
    const auto get_data = [&](SQLUSMALLINT column) {
        SQLINTEGER value = 0;
        const std::string result = stmt(SQLGetData(stmt, column, SQL_C_SLONG, &value, 0, nullptr));
        return result == "ok" ? std::to_string(value) : result;
    };
    // Without the SQL_GD_BLOCK bit, the driver tells clients in advance that SQLGetData does not
    // work on a rowset of several rows, which agrees with the HYC00 expected below.
    SQLUINTEGER extensions = 0;
    SQLGetInfo(db, SQL_GETDATA_EXTENSIONS, &extensions, sizeof extensions, nullptr);
    EXPECT_EQ(extensions & SQL_GD_BLOCK, 0u);
    SQLINTEGER ids[3] = {};
    // The buffer length does not matter for an integer: the rows are spaced by the size of the C
    // type, so the array needs one element for each row of the rowset.
    SQLBindCol(stmt, 1, SQL_C_SLONG, ids, 0, nullptr);
    const std::string eight_rows = "SELECT n, n * 10 FROM UNNEST(GENERATE_ARRAY(1, 8)) AS n";
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, number(3), 0);
    ASSERT_EQ(stmt.execute(eight_rows), "ok");
    // A full rowset, by either function, and then one that the result ends.
    const std::tuple<std::function<SQLRETURN()>, SQLULEN, SQLINTEGER> rowsets[] = {
        {[&] { return SQLFetch(stmt); }, 1, 1},
        {[&] { return SQLFetchScroll(stmt, SQL_FETCH_NEXT, 0); }, 4, 4},
        {[&] { return SQLFetch(stmt); }, 7, 7},
    };
    for (const auto& [fetch, first, id] : rowsets) {
        SCOPED_TRACE(first);
        ASSERT_EQ(stmt(fetch()), "ok");
        EXPECT_EQ(ids[0], id);
        EXPECT_EQ(row_number(), first);
        EXPECT_EQ(get_data(2), "error HYC00");
        EXPECT_THAT(stmt.message(), HasSubstr("Optional feature not implemented"));
        EXPECT_EQ(get_data(1), "error HYC00");
    }
    EXPECT_EQ(stmt(SQLFetch(stmt)), "no data");
    // Past the end there is no current row, so the state is 24000 for the cursor and not HYC00 for
    // the rowset.
    EXPECT_EQ(get_data(2), "error 24000");

    // An ODBC 2 block fetch is one too, and a rowset of one row is read as before.
    SQLSetStmtAttr(stmt, SQL_ROWSET_SIZE, number(2), 0);
    ASSERT_EQ(stmt.execute(eight_rows), "ok");
    SQLULEN fetched = 0;
    SQLUSMALLINT statuses[2];
    // SQLExtendedFetch takes its size from SQL_ROWSET_SIZE, here 2, and not from the row array
    // size of 3 set earlier. The status array must have as many elements.
    ASSERT_EQ(stmt(SQLExtendedFetch(stmt, SQL_FETCH_NEXT, 0, &fetched, statuses)), "ok");
    EXPECT_EQ(row_number(), 1u);
    EXPECT_EQ(get_data(2), "error HYC00");
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, number(1), 0);
    ASSERT_EQ(stmt.execute(eight_rows), "ok");
    for (const SQLULEN row : {1u, 2u}) {
        ASSERT_EQ(stmt(SQLFetch(stmt)), "ok");
        EXPECT_EQ(row_number(), row);
        EXPECT_EQ(get_data(2), std::to_string(row * 10));
        // Column 1 is still bound, so the fetch has already delivered its value and SQLGetData
        // finds nothing left to return.
        EXPECT_EQ(get_data(1), "no data");
    }
}

TEST_F(Cursor, TheDriversInformationPromisesNoOtherCursor) {
    const std::pair<SQLUSMALLINT, SQLUINTEGER> answers[] = {
        {SQL_ASYNC_MODE, SQL_AM_NONE},
        {SQL_MAX_ASYNC_CONCURRENT_STATEMENTS, 0},
        {SQL_SCROLL_OPTIONS, SQL_SO_FORWARD_ONLY},
        {SQL_SCROLL_CONCURRENCY, 0},
        {SQL_STATIC_CURSOR_ATTRIBUTES1, 0},
        {SQL_KEYSET_CURSOR_ATTRIBUTES1, 0},
        {SQL_DYNAMIC_CURSOR_ATTRIBUTES1, 0},
    };
    for (const auto& [type, expected] : answers) {
        // Each type in the list answers with a 32-bit integer, so one variable serves them all. A
        // type with a 16-bit or text answer would need its own buffer. The 99 shows up if nothing
        // is written.
        SQLUINTEGER answer = 99;
        EXPECT_EQ(db(SQLGetInfo(db, type, &answer, sizeof answer, nullptr)), "ok") << type;
        EXPECT_EQ(answer, expected) << type;
    }
}

}  // namespace
}  // namespace twbq::test
