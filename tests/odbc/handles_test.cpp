/*
 * Calls the driver's ODBC functions with valid, mistaken and badly timed arguments, and checks the
 * return codes, the diagnostics and what is written to the caller's buffers. Calling a connection
 * or statement object with a return code, or outcome() with a handle, gives a text such as "error
 * HY009 01S02": the result, then the SQLSTATEs on that handle. The Library fixture makes handles
 * without logging in, whereas Unmanaged comes with a service that answers queries. Buffers often
 * start with odd values, so that a missing, short or overlong write shows.
 */
#include "support/fixtures.h"

namespace twbq::test {
namespace {

struct Library : testing::Test {
    connection db;
    // Declared after the connection that it belongs to, and therefore freed before it.
    statement stmt{db};
};

TEST_F(Library, RefusesNullAndMistakenHandles) {
    // Starts as something other than null, so that the check below sees a failed allocation set it
    // to null.
    SQLHANDLE made = &made;
    EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, nullptr, &made), SQL_INVALID_HANDLE);
    EXPECT_EQ(SQLExecute(nullptr), SQL_INVALID_HANDLE);
    // These handles exist but are of the wrong kind. The driver has to notice that before it
    // treats one as the other.
    EXPECT_EQ(SQLFetch(db), SQL_INVALID_HANDLE);
    EXPECT_EQ(SQLDisconnect(stmt), SQL_INVALID_HANDLE);
    EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_STMT, db), SQL_INVALID_HANDLE);
    // A descriptor is allocated on a connection. The statement given instead is a valid handle, so
    // the error is recorded there.
    EXPECT_EQ(stmt(SQLAllocHandle(SQL_HANDLE_DESC, stmt, &made)), "error HY000");
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(db(SQLAllocHandle(SQL_HANDLE_STMT, db, nullptr)), "error HY009");
    const SQLHDESC own = stmt.descriptor(SQL_ATTR_APP_ROW_DESC);
    // A descriptor that came with its statement cannot be freed by the application. It must still
    // exist afterwards, since its record is read from it.
    EXPECT_EQ(outcome(SQLFreeHandle(SQL_HANDLE_DESC, own), SQL_HANDLE_DESC, own), "error HY017");
    // No connection has been opened, and after all the refusals the statement still reports just
    // that.
    EXPECT_EQ(stmt.execute("select 1"), "error 08001");
}

// The sanitizers see what is left behind or freed twice.
TEST(Handles, AnEnvironmentTakesAllItsChildrenWithIt) {
    SQLHANDLE environment, link, first, second, shared;
    ASSERT_EQ(SQLAllocEnv(&environment), SQL_SUCCESS);
    // Two rounds give the environment two connections, each with statements and a shared
    // descriptor.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(SQLAllocConnect(environment, &link), SQL_SUCCESS);
        SQLAllocStmt(link, &first);
        SQLAllocStmt(link, &second);
        SQLAllocHandle(SQL_HANDLE_DESC, link, &shared);
        SQLSetStmtAttr(first, SQL_ATTR_APP_ROW_DESC, shared, 0);
        SQLSetStmtAttr(second, SQL_ATTR_APP_PARAM_DESC, shared, 0);
        // Dropping a statement must not take along a descriptor that the application allocated.
        // Reading a field of it shows that it is still there.
        EXPECT_EQ(SQLFreeStmt(second, SQL_DROP), SQL_SUCCESS);
        SQLSMALLINT type = 0;
        EXPECT_EQ(SQLGetDescField(shared, 0, SQL_DESC_TYPE, &type, 0, nullptr), SQL_SUCCESS);
    }
    // Both connections, their first statements and the shared descriptors are still allocated at
    // this point.
    EXPECT_EQ(SQLFreeEnv(environment), SQL_SUCCESS);
}

TEST_F(Library, FreeingADescriptorRestoresEveryStatementThatUsesIt) {
    const statement other(db);
    // The descriptors that the statements started with are noted, because freeing the shared one
    // has to bring back exactly these.
    const SQLHDESC own = stmt.descriptor(SQL_ATTR_APP_ROW_DESC);
    const SQLHDESC others = other.descriptor(SQL_ATTR_APP_PARAM_DESC);
    SQLHDESC shared, foreign;
    SQLAllocHandle(SQL_HANDLE_DESC, db, &shared);
    EXPECT_EQ(stmt(SQLSetStmtAttr(stmt, SQL_ATTR_APP_ROW_DESC, shared, 0)), "ok");
    EXPECT_EQ(other(SQLSetStmtAttr(other, SQL_ATTR_APP_PARAM_DESC, shared, 0)), "ok");
    EXPECT_EQ(stmt.descriptor(SQL_ATTR_APP_ROW_DESC), shared);
    SQLFreeHandle(SQL_HANDLE_DESC, shared);
    EXPECT_EQ(stmt.descriptor(SQL_ATTR_APP_ROW_DESC), own);
    EXPECT_EQ(other.descriptor(SQL_ATTR_APP_PARAM_DESC), others);

    const connection elsewhere;
    SQLAllocHandle(SQL_HANDLE_DESC, elsewhere, &foreign);
    EXPECT_EQ(stmt(SQLSetStmtAttr(stmt, SQL_ATTR_APP_ROW_DESC, foreign, 0)), "error HY024");
    // The descriptor belongs to the same connection, but it came with another statement, so it
    // cannot be shared.
    EXPECT_EQ(stmt(SQLSetStmtAttr(stmt, SQL_ATTR_APP_ROW_DESC, others, 0)), "error HY017");
}

TEST_F(Library, ReadsDiagnosticsInBothGenerationsAndForms) {
    // Allocating keeps the earlier records, and errors go before warnings.
    SQLSetConnectAttr(db, SQL_ATTR_AUTOCOMMIT, number(SQL_AUTOCOMMIT_OFF), 0);
    // The warning 01S02 is the older record, yet it comes second.
    EXPECT_EQ(db(SQLAllocHandle(SQL_HANDLE_STMT, db, nullptr)), "error HY009 01S02");
    SQLExecute(stmt);
    const std::string text = "[Tarnwick][ZizUruda ZURO Dazaro]General error: no prepared statement";
    EXPECT_EQ(stmt.message(), text + "\n");

    char16_t state[6], cut[5];
    SQLSMALLINT length = 0;
    // The size counts characters here: 5 leave room for "[Tar" and the terminator, while the
    // length is that of the whole message.
    EXPECT_EQ(SQLGetDiagRecW(SQL_HANDLE_STMT, stmt, 1, wide(state), nullptr, wide(cut), 5, &length),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(std::u16string(state) + cut, u"HY000[Tar");
    EXPECT_EQ(length, std::ssize(text));
    // This function counts bytes instead. The 12 bytes of `state` hold five characters and a
    // terminator, "ODBC ", and the 16 reported are the eight characters of "ODBC 3.0".
    SQLGetDiagFieldW(SQL_HANDLE_DBC, db, 2, SQL_DIAG_SUBCLASS_ORIGIN, state, sizeof state, &length);
    EXPECT_EQ(std::pair(std::u16string(state), length), std::pair(u"ODBC "s, SQLSMALLINT{16}));
    // Has a bit above the lower 32, so a driver that wrote only four bytes would not leave -1
    // behind.
    SQLLEN rows = 1L << 40;
    EXPECT_EQ(SQLGetDiagField(SQL_HANDLE_STMT, stmt, 0, SQL_DIAG_ROW_COUNT, &rows, 0, nullptr),
              SQL_SUCCESS);
    EXPECT_EQ(rows, -1);
    EXPECT_EQ(SQLGetDiagField(SQL_HANDLE_DBC, db, 0, SQL_DIAG_ROW_COUNT, &rows, 0, nullptr),
              SQL_ERROR);

    char narrow[6];
    // SQLError removes each record that it returns. The statement's comes first, so the loop below
    // finds the two of the connection and then stops.
    EXPECT_EQ(SQLError(db.environment, db, stmt, ansi(narrow), nullptr, nullptr, 0, nullptr),
              SQL_SUCCESS);
    EXPECT_STREQ(narrow, "HY000");
    std::u16string rest;
    while (SQLErrorW(db.environment, db, stmt, wide(state), nullptr, nullptr, 0, nullptr) ==
           SQL_SUCCESS)
        rest += state;
    EXPECT_EQ(rest, u"HY00901S02");
}

TEST_F(Library, TextCrossesTheBoundaryWhole) {
    // In UTF-8 this name takes 2 + 4 = 6 bytes, and in UTF-16 1 + 2 = 3 units.
    SQLSetCursorNameW(stmt, wide(u"ħ😀"), SQL_NTS);
    char narrow[8];
    char16_t units[4];
    SQLSMALLINT length = 0;
    // Seven bytes are just enough for the name and its terminator.
    EXPECT_EQ(stmt(SQLGetCursorName(stmt, ansi(narrow), 7, &length)), "ok");
    EXPECT_EQ(std::string(narrow, length), "ħ😀");
    // Five bytes of room would split the second character, so it is left out altogether.
    EXPECT_EQ(stmt(SQLGetCursorName(stmt, ansi(narrow), 6, &length)), "info 01004");
    EXPECT_STREQ(narrow, "ħ");
    // Two units of room would keep half of a surrogate pair. The length still tells the full three
    // units.
    EXPECT_EQ(stmt(SQLGetCursorNameW(stmt, wide(units), 3, &length)), "info 01004");
    EXPECT_EQ(std::pair(std::u16string(units), length), std::pair(u"ħ"s, SQLSMALLINT{3}));
    EXPECT_EQ(stmt(SQLGetCursorName(stmt, ansi(narrow), -1, &length)), "error HY090");

    // The first byte announces a second one that does not follow. It alone is replaced, and the
    // quote after it must not be swallowed.
    SQLSetCursorName(stmt, ansi("\xC3'"), SQL_NTS);
    SQLGetCursorNameW(stmt, wide(units), 4, nullptr);
    EXPECT_EQ(std::u16string(units), u"\uFFFD'");
    // The high surrogate has no partner. In a statement that is an error, not a reason to replace
    // the character.
    const char16_t lone[] = {'1', 0xD83D, 0};
    EXPECT_EQ(stmt(SQLPrepareW(stmt, wide(lone), SQL_NTS)), "error 22018");
    // These two bytes are an overlong form of the apostrophe, which UTF-8 forbids. A lenient
    // decoder would see the literal end here.
    EXPECT_EQ(stmt.execute("select '\xC0\xA7'"), "error 22018");

    char native[32];
    EXPECT_EQ(
        db(SQLNativeSql(db, ansi("é ?, {d '20'}"), SQL_NTS, ansi(native), sizeof native, nullptr)),
        "ok");
    EXPECT_STREQ(native, "é @P1, '20'");
}

TEST_F(Library, StatementAttributesKeepTheirFullWidth) {
    // The upper half is filled, so storing an attribute in 32 bits would lose it.
    SQLULEN value = 0x1234'5678'0000'0000;
    for (const SQLINTEGER id :
         {SQL_ATTR_MAX_ROWS, SQL_ATTR_QUERY_TIMEOUT, SQL_ATTR_FETCH_BOOKMARK_PTR,
          SQL_ATTR_ROW_ARRAY_SIZE, SQL_ATTR_ROW_BIND_OFFSET_PTR, SQL_ATTR_ROW_STATUS_PTR,
          SQL_ATTR_ROWS_FETCHED_PTR, SQL_ATTR_PARAMSET_SIZE, SQL_ATTR_PARAM_BIND_OFFSET_PTR,
          SQL_ATTR_PARAM_STATUS_PTR, SQL_ATTR_PARAMS_PROCESSED_PTR}) {
        SQLULEN read = 0;
        SQLINTEGER size = 0;
        // Each attribute gets a value of its own, so one left over from the round before does not
        // pass.
        SQLSetStmtAttr(stmt, id, number(static_cast<SQLLEN>(++value)), 0);
        SQLGetStmtAttrW(stmt, id, &read, 0, &size);
        EXPECT_EQ(std::pair(read, size), std::pair(value, 8)) << id;
    }
    EXPECT_EQ(stmt(SQLSetStmtAttr(stmt, SQL_GET_BOOKMARK, nullptr, 0)), "error HY092");
    // The functions of ODBC 2 answer with its states, where S1092 stands for HY092.
    EXPECT_EQ(stmt(SQLSetStmtOption(stmt, 15, 0)), "error S1092");
}

TEST_F(Library, TheCursorIsForwardOnly) {
    // A keyset of 5 is smaller than the rowset of 10 and thus invalid. The 20 in the next call is
    // valid but not supported, and 9 is no concurrency at all.
    EXPECT_EQ(stmt(SQLSetScrollOptions(stmt, SQL_CONCUR_LOCK, 5, 10)), "error S1107");
    EXPECT_EQ(stmt(SQLSetScrollOptions(stmt, SQL_CONCUR_READ_ONLY, 20, 10)), "error S1C00");
    EXPECT_EQ(stmt(SQLSetScrollOptions(stmt, 9, SQL_SCROLL_FORWARD_ONLY, 1)), "error S1108");
    // Defaults that unixODBC keeps to itself, but other driver managers pass on.
    EXPECT_EQ(db(SQLSetConnectAttr(db, SQL_ATTR_CURSOR_SCROLLABLE, number(SQL_SCROLLABLE), 0)),
              "info 01S02");
    EXPECT_EQ(db(SQLSetConnectAttr(db, SQL_ATTR_CURSOR_SENSITIVITY, number(SQL_SENSITIVE), 0)),
              "info 01S02");
    EXPECT_EQ(stmt(SQLSetPos(stmt, 1, SQL_POSITION, SQL_LOCK_NO_CHANGE)), "error HY109");
    EXPECT_EQ(stmt(SQLFetchScroll(stmt, SQL_FETCH_PRIOR, 0)), "error HY106");
}

TEST_F(Library, ConnectionAttributesAreCheckedAndInherited) {
    // 3 combines the bits of two isolation levels, but the attribute takes a single one.
    EXPECT_EQ(db(SQLSetConnectAttr(db, SQL_ATTR_TXN_ISOLATION, number(3), 0)), "error HY024");
    EXPECT_EQ(db(SQLSetConnectOption(db, SQL_TXN_ISOLATION, 3)), "error S1009");
    EXPECT_EQ(db(SQLSetConnectOption(db, SQL_PACKET_SIZE, 100)), "info 01S02");
    EXPECT_EQ(db(SQLSetConnectOption(db, SQL_ATTR_CONNECTION_TIMEOUT, 1)), "error S1092");
    EXPECT_EQ(db(SQLSetConnectAttr(db, SQL_ATTR_AUTOCOMMIT, number(0), 0)), "info 01S02");
    // The attribute has 32 bits, so the second element must keep its 7.
    SQLUINTEGER guarded[] = {7, 7};
    SQLGetConnectAttr(db, SQL_ATTR_AUTOCOMMIT, guarded, 0, nullptr);
    EXPECT_THAT(guarded, ElementsAre(SQL_AUTOCOMMIT_ON, 7));

    // Makes a new statement for each call, because the connection's value is what a statement
    // starts with.
    const auto inherited = [&] {
        SQLULEN rows = 99;
        SQLGetStmtAttr(statement(db), SQL_ATTR_MAX_ROWS, &rows, 0, nullptr);
        return rows;
    };
    SQLSetConnectAttr(db, SQL_ATTR_MAX_ROWS, number(10), 0);
    EXPECT_EQ(inherited(), 10u);
    // The reset takes back the 10 for statements made from now on.
    SQLSetConnectAttr(db, SQL_ATTR_RESET_CONNECTION, number(1), 0);
    EXPECT_EQ(inherited(), 0u);
}

TEST_F(Library, AnswersInformationInTheTypeAndFormAsked) {
    char text[100];
    char16_t units[100];
    SQLSMALLINT length = 0;
    SQLUSMALLINT small[] = {7, 7};
    SQLUINTEGER large = 0;
    // 16 bytes hold seven characters and a terminator. The length of 16 is that of the eight
    // characters of "BigQuery", without one.
    EXPECT_EQ(db(SQLGetInfoW(db, SQL_DBMS_NAME, units, 16, &length)), "info 01004");
    EXPECT_EQ(std::pair(std::u16string(units), length), std::pair(u"BigQuer"s, SQLSMALLINT{16}));
    SQLGetInfo(db, SQL_SPECIAL_CHARACTERS, text, sizeof text, &length);
    SQLGetInfoW(db, SQL_SPECIAL_CHARACTERS, units, sizeof units, nullptr);
    // The narrow form has one byte per character here: 64 in all, with the last, ÿ, as the single
    // byte FF.
    EXPECT_EQ(std::tuple(length, text[63], units[63]), std::tuple(64, '\xFF', u'ÿ'));
    // Without a buffer the length is still reported.
    SQLGetInfo(db, SQL_KEYWORDS, nullptr, 0, &length);
    EXPECT_EQ(length, 534);
    SQLGetInfo(db, SQL_MAX_COLUMN_NAME_LEN, small, 0, nullptr);
    EXPECT_THAT(small, ElementsAre(128, 7));
    SQLGetInfo(db, SQL_MAX_STATEMENT_LEN, &large, 0, &length);
    EXPECT_EQ(std::tuple(large, length), std::tuple(20000u, 4));
    // This item is for the driver manager to answer, so the driver does not offer it.
    EXPECT_EQ(db(SQLGetInfo(db, SQL_DM_VER, text, sizeof text, nullptr)), "error HYC00");

    // Function n is bit n % 16 of element n / 16. Element 0 is 0xFFFE because there is no function
    // 0.
    SQLUSMALLINT bits[SQL_API_ODBC3_ALL_FUNCTIONS_SIZE];
    SQLGetFunctions(db, SQL_API_ODBC3_ALL_FUNCTIONS, bits);
    EXPECT_THAT((std::vector{bits[0], bits[1], bits[2], bits[3], bits[4], bits[62], bits[63]}),
                ElementsAre(0xFFFE, 0x01FF, 0xFF00, 0xFDFF, 0x017F, 0xFE00, 0x3F5F));
}

TEST_F(Library, BindingChecksItsArgumentsAndTrimsTheDescriptor) {
    SQLLEN value = 0;
    const auto bind = [&](int index, int direction, int c_type, int sql_type) {
        return stmt(
            SQLBindParameter(stmt, index, direction, c_type, sql_type, 0, 0, &value, 0, nullptr));
    };
    EXPECT_EQ(bind(0, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER), "error 07009");
    EXPECT_EQ(bind(1, SQL_PARAM_INPUT, 77, SQL_INTEGER), "error HY003");
    EXPECT_EQ(bind(1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_C_DEFAULT), "error HY004");
    EXPECT_EQ(bind(1, 3, SQL_C_LONG, SQL_INTEGER), "error HY105");
    // The size of 0 that `bind` passes is no precision for a decimal. A double does not depend on
    // it, so the next call succeeds.
    EXPECT_EQ(bind(1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_DECIMAL), "error HY104");
    EXPECT_EQ(bind(1, SQL_PARAM_INPUT, SQL_C_NUMERIC, SQL_DOUBLE), "ok");
    // Column 0 holds the bookmark and accepts no other type than that of a bookmark.
    EXPECT_EQ(stmt(SQLBindCol(stmt, 0, SQL_C_ULONG, &value, 0, nullptr)), "error 07006");
    EXPECT_EQ(stmt(SQLBindCol(stmt, 0, SQL_C_BOOKMARK, &value, 0, nullptr)), "ok");

    SQLBindCol(stmt, 1, SQL_C_LONG, &value, 0, nullptr);
    EXPECT_EQ(stmt(SQLBindCol(stmt, 2, SQL_C_CHAR, &value, -5, nullptr)), "error HY021");
    SQLBindCol(stmt, 3, SQL_C_LONG, &value, 0, nullptr);
    // A null buffer unbinds column 3. The count then falls back to the highest column still bound,
    // which is 1, as the refused column 2 was not bound.
    SQLBindCol(stmt, 3, SQL_C_LONG, nullptr, 0, nullptr);
    SQLSMALLINT count = 0;
    SQLGetDescField(stmt.descriptor(SQL_ATTR_APP_ROW_DESC), 0, SQL_DESC_COUNT, &count, 0, nullptr);
    EXPECT_EQ(count, 1);
}

TEST_F(Library, DescriptorsAcceptWhatTheirRoleAllows) {
    const SQLHDESC ard = stmt.descriptor(SQL_ATTR_APP_ROW_DESC),
                   ird = stmt.descriptor(SQL_ATTR_IMP_ROW_DESC),
                   ipd = stmt.descriptor(SQL_ATTR_IMP_PARAM_DESC);
    // Handle, record, field, value and expected outcome. Record 0 is the header, so a field of a
    // record is refused there with 07009.
    const std::tuple<SQLHDESC, int, int, SQLLEN, const char*> cases[] = {
        {ird, 1, SQL_DESC_TYPE, SQL_CHAR, "error HY016"},
        {ipd, 0, SQL_DESC_ARRAY_SIZE, 2, "error HY016"},
        {ipd, 0, SQL_DESC_TYPE, SQL_CHAR, "error 07009"},
        {ipd, 1, SQL_DESC_PARAMETER_TYPE, 3, "error HY105"},
        {ipd, 1, SQL_DESC_NULLABLE, 1, "error HY091"},
        {ard, 0, SQL_DESC_COUNT, -1, "error 07009"},
        {ard, 1, SQL_DESC_MAXIMUM_SCALE, 1, "error HY091"},
        {ard, 1, SQL_DESC_TYPE, SQL_DATETIME, "error HY021"},
        {ard, 2, SQL_DESC_CONCISE_TYPE, SQL_C_TYPE_TIMESTAMP, "ok"},
    };
    for (const auto& [handle, record, field, value, expected] : cases) {
        EXPECT_EQ(outcome(SQLSetDescField(handle, record, field, number(value), 0), SQL_HANDLE_DESC,
                          handle),
                  expected)
            << field;
    }
    EXPECT_EQ(SQLCopyDesc(ard, ard), SQL_SUCCESS);
    SQLSMALLINT type = 0, subtype = 0;
    SQLLEN length = -1;
    SQLGetDescRec(ard, 2, nullptr, 0, nullptr, &type, &subtype, &length, nullptr, nullptr, nullptr);
    // The concise type set above is split into type and subtype, and the length is that of the
    // timestamp struct: six fields of two bytes and one of four.
    EXPECT_EQ(std::tuple(type, subtype, length), std::tuple(SQL_DATETIME, SQL_CODE_TIMESTAMP, 16));
    EXPECT_EQ(outcome(SQLCopyDesc(ard, ird), SQL_HANDLE_DESC, ird), "error HY016");
    // Nothing has been prepared, so there are no result columns to count.
    EXPECT_EQ(
        outcome(SQLGetDescField(ird, 0, SQL_DESC_COUNT, &type, 0, nullptr), SQL_HANDLE_DESC, ird),
        "error HY007");

    char name[8];
    // The 6 counts bytes, which are three characters, so "!" is not part of the name. The leading
    // @ is not stored either.
    SQLSetDescFieldW(ipd, 1, SQL_DESC_NAME, wide(u"@Pé!"), 6);
    SQLGetDescField(ipd, 1, SQL_DESC_NAME, name, sizeof name, nullptr);
    EXPECT_STREQ(name, "Pé");
}

// Only a connection handle that was traced before shows the string that it is given.
TEST_F(Library, TheTracedConnectionStringHoldsNoSecret) {
    const std::string file = scratch_directory() / "string.log";
    db.open("Logging=yes;LogFile=" + file);
    // Covers a semicolon inside braces, a space before a key, and a closing brace without an
    // opening one, which belongs to the value of Dataset.
    const char16_t* keys =
        u"PWD={hush;hush}; Consumer_Secret=hush;Dataset=shown};Refresh_Token=hush";
    EXPECT_EQ(db(SQLDriverConnectW(db, nullptr, wide(keys), SQL_NTS, nullptr, 0, nullptr,
                                   SQL_DRIVER_COMPLETE)),
              "error IM008");
    // The length is given as 18, the exact number of characters, instead of SQL_NTS. The last
    // check covers this string too.
    EXPECT_EQ(db(SQLBrowseConnect(db, ansi("proxypassword=hush"), 18, nullptr, 0, nullptr)),
              "error");
    EXPECT_THAT(read_file(file),
                HasSubstr("'PWD=; Consumer_Secret=;Dataset=shown};Refresh_Token='[SQL_NTS]"));
    EXPECT_THAT(read_file(file), Not(HasSubstr("hush")));
}

// The driver manager never lets these calls through, so only here can the driver's answer be seen.
using Unmanaged = Connected;

TEST_F(Unmanaged, NothingOfAnEarlierResultSurvivesAFailure) {
    char text[8];
    const auto get = [&](SQLLEN room) {
        return stmt(SQLGetData(stmt, 1, SQL_C_CHAR, text, room, nullptr));
    };
    ASSERT_EQ(stmt.execute("SELECT name FROM customers"), "ok");
    // The result exists, but no row has been fetched yet.
    EXPECT_EQ(get(8), "error 24000");
    SQLFetch(stmt);
    EXPECT_EQ(get(-1), "error HY090");
    service.reply(query_call, "{}", 503);
    EXPECT_EQ(stmt(SQLExecute(stmt)), "error HY000");
    // A row was current before the failed execution and must not be readable any more.
    EXPECT_EQ(get(8), "error 24000");
    EXPECT_EQ(stmt.row_count(), -1);
    EXPECT_EQ(stmt(SQLFetch(stmt)), "no data");

    ASSERT_EQ(stmt(SQLExecute(stmt)), "ok");
    // Now a catalog function fails after a successful query, and the columns of that query have to
    // go as well.
    service.reply("/projects$", "{}", 503);
    EXPECT_EQ(stmt(SQLTables(stmt, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0)), "error HY000");
    EXPECT_EQ(stmt.columns(), 0);
    EXPECT_EQ(stmt(SQLFetch(stmt)), "no data");
}

TEST_F(Unmanaged, DataAtExecutionOutOfSequenceIsRefused) {
    // Makes the driver ask for the value during execution instead of reading it from the buffer,
    // so the 1 bound below is no address but a mere token.
    SQLLEN indicator = SQL_DATA_AT_EXEC;
    SQLPOINTER token = nullptr;
    SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_LONGVARCHAR, 0, 0, number(1), 0,
                     &indicator);
    ASSERT_EQ(stmt.execute("SELECT ?"), "need data");
    // Data may come only after SQLParamData has named the parameter that it is for.
    EXPECT_EQ(stmt(SQLPutData(stmt, ansi("x"), 1)), "error HY000");
    EXPECT_EQ(stmt(SQLParamData(stmt, &token)), "need data");
    EXPECT_EQ(stmt(SQLPutData(stmt, ansi("x"), -5)), "error HY090");
    // Takes the binding away while the driver waits for its data, so the next piece has no
    // parameter to go to.
    SQLFreeStmt(stmt, SQL_RESET_PARAMS);
    EXPECT_EQ(stmt(SQLPutData(stmt, ansi("x"), 1)), "error 07002");
    EXPECT_EQ(stmt(SQLCancel(stmt)), "ok");
    EXPECT_EQ(stmt(SQLParamData(stmt, &token)), "error HY000");
    // The execution was cancelled before its data was complete, so the service has not seen a
    // query.
    EXPECT_EQ(sent("query"), "nothing");
}

}  // namespace
}  // namespace twbq::test
