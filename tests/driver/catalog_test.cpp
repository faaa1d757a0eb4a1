/*
 * Runs the driver's catalog functions against the scripted service and compares their result sets
 * as text. The fixture turns a return code into either the rows, with ; between rows and | between
 * cells, or the diagnosis that came instead, so one string comparison covers both outcomes. A test
 * arranges what the service holds or answers, makes the call, and cuts the rows down to the fields
 * in question. Two tests also hold the sizes in these listings against the descriptions of
 * prepared queries.
 */
#include "support/fixtures.h"

namespace twbq::test {
namespace {

struct Catalog : Connected {
    // Rows are read after plain success only. Any other code, success with information included,
    // comes back as its diagnosis, such as "error HY000", so an unexpected notice fails the
    // comparison too.
    std::string rows(SQLRETURN result) const {
        return result == SQL_SUCCESS ? stmt.fetch_all() : stmt(result);
    }

    std::string tables(const char* catalog, const char* schema, const char* table,
                       const char* type = nullptr) const {
        return rows(SQLTables(stmt, ansi(catalog), SQL_NTS, ansi(schema), SQL_NTS, ansi(table),
                              SQL_NTS, ansi(type), SQL_NTS));
    }

    std::string columns(const char* catalog, const char* schema, const char* table,
                        const char* column = nullptr) const {
        return rows(SQLColumns(stmt, ansi(catalog), SQL_NTS, ansi(schema), SQL_NTS, ansi(table),
                               SQL_NTS, ansi(column), SQL_NTS));
    }

    /// Only some fields of each row.
    static std::string pick(const std::string& table, std::initializer_list<std::size_t> wanted) {
        // With {0, 2}, "a|b|c;d|e|f" becomes "a:c d:f ". The indexes count from 0, one less than
        // the column numbers of ODBC, and an empty listing stays empty. A cell that itself held ;
        // or | would be split.
        std::istringstream lines(table);
        std::string picked;
        for (std::string line; std::getline(lines, line, ';');) {
            std::vector<std::string> fields;
            std::istringstream cells(line);
            while (std::getline(cells, fields.emplace_back(), '|')) continue;
            // The loop above leaves one empty string after the last cell. An index beyond that
            // makes at() throw, so a diagnosis in place of rows ends the test instead of passing
            // as data.
            for (const std::size_t index : wanted)
                picked += fields.at(index) + (index == std::rbegin(wanted)[0] ? " " : ":");
        }
        return picked;
    }
};

TEST_F(Catalog, ListsTablesInEveryForm) {
    // The blanks and empty entries in the list must be ignored; the project named in it then shows
    // up in the listings below.
    reconnect("AdditionalProjects= hidden-project ,,");
    // The library runs inside the application's process, so a listing must not write to its
    // standard output.
    testing::internal::CaptureStdout();
    const std::string named = tables("demo-project", "shop", "%");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(pick(named, {2, 3}),
              "customers:TABLE every_type:TABLE orders:TABLE big_orders:VIEW ");
    EXPECT_EQ(pick(tables("demo-project", nullptr, nullptr), {2}),
              "customers every_type orders imports big_orders ");
    // With no catalog or schema given, the name is looked for in both projects, and case does not
    // matter.
    EXPECT_EQ(tables(nullptr, nullptr, "ORDERS"),
              "demo-project|shop|orders|TABLE|NULL;other-project|archive|orders|TABLE|NULL");
    EXPECT_EQ(pick(tables("%", "extra", "%"), {0, 2}), "hidden-project:notes ");
    // The backslash makes the underscore an ordinary character instead of a wildcard for one
    // character.
    EXPECT_EQ(pick(tables(nullptr, nullptr, "every\\_type"), {2}), "every_type ");
    // Without a catalog and schema a % in the table name finds nothing, although orders would fit
    // the pattern.
    EXPECT_EQ(tables(nullptr, nullptr, "ord%"), "");
    EXPECT_EQ(tables("demo-project", "missing", nullptr), "");

    // These are the special forms of SQLTables: a % in one argument and empty strings in the
    // others list the catalogs, the schemas or the table types themselves.
    EXPECT_EQ(pick(tables("%", "", ""), {0, 1}),
              "demo-project:NULL empty-project:NULL hidden-project:NULL other-project:NULL ");
    // The schemas stand in the order of their projects: three of demo-project, then extra of
    // hidden-project and archive of other-project.
    EXPECT_EQ(pick(tables("", "%", ""), {1}), "shop spare staging extra archive ");
    EXPECT_EQ(tables("", "", "", "%"), "NULL|NULL|NULL|TABLE|NULL;NULL|NULL|NULL|VIEW|NULL");
}

TEST_F(Catalog, ListsTheTablesOfTheTypesAskedFor) {
    // Each table is named after its type, so the expected strings are in the same order whether
    // rows are sorted by type or by name.
    for (const std::string kind : {"TABLE", "VIEW", "MATERIALIZED_VIEW", "EXTERNAL", "SNAPSHOT"}) {
        service.command("add_table", "'project': 'demo-project', 'dataset': 'spare', 'table': 'a_" +
                                         kind + "', 'type': '" + kind + "'");
    }
    const char* const every = "EXTERNAL MATERIALIZED_VIEW SNAPSHOT TABLE VIEW ";
    // TABLE also brings external tables and snapshots, and VIEW brings materialized views, while
    // the type column keeps the exact kind. EXTERNAL asks for that kind alone. Quotes, blanks,
    // case and a trailing comma make no difference; an unknown type gives no rows, and an empty
    // list gives all types.
    const std::pair<const char*, const char*> asked[] = {
        {"'VIEW'", "MATERIALIZED_VIEW VIEW "},
        {"TABLE", "EXTERNAL SNAPSHOT TABLE "},
        {"TABLE,VIEW", every},
        {" 'view' ,snapshot,", "MATERIALIZED_VIEW SNAPSHOT VIEW "},
        {"EXTERNAL", "EXTERNAL "},
        {"SYSTEM TABLE", ""},
        {"%", every},
        {"", every},
    };
    for (const auto& [types, listed] : asked) {
        EXPECT_EQ(pick(tables("demo-project", "spare", nullptr, types), {3}), listed) << types;
    }
    EXPECT_EQ(pick(tables("demo-project", "spare", nullptr), {3}), every);
    // Rows are sorted by type before schema and name. The materialized view therefore precedes
    // big_orders, and of the two plain views the one in shop precedes the one in spare.
    EXPECT_EQ(pick(tables(nullptr, nullptr, nullptr, "VIEW"), {2}),
              "a_MATERIALIZED_VIEW big_orders a_VIEW ");

    // What the first page leaves out does not make a dataset that vanishes look empty.
    for (const auto& [table, types] : {std::pair{"a_SNAPSHOT", "TABLE"}, {nullptr, "EXTERNAL"}}) {
        // Only the request for a further page fails, so the dataset was there when the listing
        // began. That is an error, unlike the dataset that was missing from the start, which gives
        // an empty list.
        service.reply("/spare/tables.pageToken", "{}", 404);
        EXPECT_EQ(tables("demo-project", "spare", table, types), "error HY000") << types;
    }
}

TEST_F(Catalog, SortsALongListing) {
    service.command("add_tables", "'project': 'demo-project', 'dataset': 'spare', 'count': 3000");
    // At 700 to a page the 3000 names need five pages, the last with 200, so both the paging and
    // the sorting across pages are exercised.
    service.set("'list_page_size': 700");
    std::istringstream listed(pick(tables("demo-project", "spare", nullptr), {2}));
    const std::vector<std::string> names(std::istream_iterator<std::string>(listed), {});
    EXPECT_EQ(names.size(), 3000u);
    EXPECT_TRUE(std::ranges::is_sorted(names));
}

TEST_F(Catalog, DescribesColumnsInEveryForm) {
    // The column name is given in another case than the service has it, and still matches.
    EXPECT_EQ(columns(nullptr, "shop", "customers", "ID"),
              "demo-project|shop|customers|id|-5|INTEGER|19|19|0|10|0|Customer "
              "number|NULL|-5|NULL|8|1|NO");
    // A timestamp's type 93 is split further on in the row into 9, the general date and time type,
    // and 3, its subcode. Its radix is NULL because its size is not a count of digits.
    EXPECT_EQ(
        columns("demo-project", "shop", "orders"),
        "demo-project|shop|orders|id|-5|INTEGER|19|19|0|10|0|NULL|NULL|-5|NULL|8|1|NO;"
        "demo-project|shop|orders|customer_id|-5|INTEGER|19|19|0|10|1|NULL|NULL|-5|NULL|8|2|YES;"
        "demo-project|shop|orders|total|2|NUMERIC|38|38|9|10|1|NULL|NULL|2|NULL|38|3|YES;"
        "demo-project|shop|orders|placed|93|TIMESTAMP|19|16|0|NULL|1|NULL|NULL|9|3|16|4|YES");
    EXPECT_EQ(
        pick(columns(nullptr, nullptr, "EVERY_TYPE"), {3, 4}),
        "id:-5 s:-9 b:-3 i:-5 f:8 ok:-7 n:2 bn:2 d:91 t:92 dt:93 ts:93 g:-9 j:-9 r:-10 a:-10 ");
    // Field 16 is the column's place in its table, not in the filtered listing: total is second in
    // big_orders and third in orders.
    EXPECT_EQ(pick(columns(nullptr, nullptr, nullptr, "total"), {2, 16}), "big_orders:2 orders:3 ");
    EXPECT_EQ(pick(columns(nullptr, "shop", "every_type", "A"), {3, 10, 16, 17}), "a:0:16:NO ");
    EXPECT_EQ(columns(nullptr, "shop", "orders", "missing"), "");
    EXPECT_EQ(pick(columns("other-project", "%", "%"), {1, 2, 3}), "archive:orders:id ");
}

TEST_F(Catalog, ColumnsHaveTheSizesOfTheirDescriptions) {
    ASSERT_EQ(stmt.prepare("SELECT * FROM every_type"), "ok");
    std::string described;
    for (SQLUSMALLINT column = 1; column <= stmt.columns(); ++column) {
        char name[8];
        SQLULEN size = 0;
        SQLDescribeCol(stmt, column, ansi(name), sizeof name, nullptr, nullptr, &size, nullptr,
                       nullptr);
        described += name + ":"s + std::to_string(size) + " ";
    }
    const std::string listed = columns(nullptr, "shop", "every_type");
    // Both strings hold name and size in table order, so a column that is missing or out of place
    // fails as well as a wrong size.
    EXPECT_EQ(pick(listed, {3, 6}), described);
    // Size, buffer length, radix and octet length; text takes two octets a character.
    EXPECT_EQ(pick(listed, {3, 6, 7, 9, 15}),
              "id:19:19:10:8 s:16384:16384:NULL:32768 b:16384:16384:NULL:16384 i:19:19:10:8 "
              "f:15:8:10:8 ok:1:1:NULL:1 n:38:38:10:38 bn:76:76:10:76 d:10:6:NULL:6 "
              "t:8:6:NULL:6 dt:26:16:NULL:16 ts:19:16:NULL:16 g:16384:16384:NULL:32768 "
              "j:16384:16384:NULL:32768 r:2147483647:0:NULL:2147483647 "
              "a:2147483647:0:NULL:2147483647 ");

    // Text described longer than an INTEGER column can say is as long as it can say.
    reconnect("MaxStringLen=2000000000");
    ASSERT_EQ(SQLColumns(stmt, nullptr, 0, ansi("shop"), SQL_NTS, ansi("customers"), SQL_NTS,
                         ansi("name"), SQL_NTS),
              SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(stmt), SQL_SUCCESS);
    // Columns 7 and 16 are the fields 6 and 15 of pick. Two octets for each of 2,000,000,000
    // characters would make 4,000,000,000, which is above the 2,147,483,647 that the octet length
    // can hold.
    SQLINTEGER size = 0, octets = 0;
    EXPECT_EQ(SQLGetData(stmt, 7, SQL_C_SLONG, &size, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(SQLGetData(stmt, 16, SQL_C_SLONG, &octets, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(size, 2000000000);
    EXPECT_EQ(octets, std::numeric_limits<SQLINTEGER>::max());
}

TEST_F(Catalog, TypeInformationAgreesWithTheDescriptions) {
    // A column of each type: its type, size and radix as SQLColumns gives them and as the first
    // row of type information for its type does; its type and size as its description has them.
    std::string listed, offered, listed_sizes, described, radixes;
    // Only the first row of type information is compared, so a column whose type has several rows
    // may not fit here: bn would meet the 38 of NUMERIC instead of its own 76.
    for (const std::string name : {"id", "s", "b", "f", "ok", "n", "d", "t", "dt", "g"}) {
        const std::string column = columns(nullptr, "shop", "every_type", name.c_str());
        listed += pick(column, {4, 6, 9});
        listed_sizes += pick(column, {4, 6});
        ASSERT_EQ(stmt.prepare("SELECT " + name + " FROM every_type"), "ok");
        SQLSMALLINT type = 0;
        SQLULEN size = 0;
        // Starts at -1, so that a radix of 0 is known to have been written by the call.
        SQLLEN radix = -1;
        SQLDescribeCol(stmt, 1, nullptr, 0, nullptr, &type, &size, nullptr, nullptr);
        SQLColAttribute(stmt, 1, SQL_DESC_NUM_PREC_RADIX, nullptr, 0, nullptr, &radix);
        described += std::to_string(type) + ":" + std::to_string(size) + " ";
        radixes += std::to_string(radix) + " ";
        const std::string types = rows(SQLGetTypeInfo(stmt, type));
        // When there is a single row, find gives npos and substr keeps the whole text. Field 17 is
        // the radix.
        offered += pick(types.substr(0, types.find(';')), {1, 2, 17});
    }
    EXPECT_EQ(offered, listed);
    EXPECT_EQ(described, listed_sizes);
    // A description counts the precision of a FLOAT64 in bits.
    EXPECT_EQ(radixes, "10 0 0 2 0 10 0 0 0 0 ");
}

TEST_F(Catalog, ANameCannotChangeARequest) {
    // The doubled backslashes leave the escapes for the service to decode, so the table's name
    // really contains a carriage return and a line feed.
    service.command("add_table",
                    "'project': 'demo-project', 'dataset': 'spare', 'table': 'a/b?c\\r\\né', "
                    "'fields': [{'name': 'x', 'type': 'INT64'}]");
    EXPECT_EQ(pick(columns(nullptr, "spare", nullptr), {2, 3}), "a/b?c\r\né:x ");
    // The name travels as one path segment in percent-encoded UTF-8, with é as C3 A9. The $ shows
    // that nothing follows it, so the ? did not begin a query.
    EXPECT_EQ(service.requests("/tables/a%2Fb%3Fc%0D%0A%C3%A9$").size(), 1u);
    // Dots alone would survive percent-encoding and could be resolved as steps within the path.
    // Such a schema or table gives no rows, such a catalog is an error, and the last check shows
    // that none of them was sent.
    EXPECT_EQ(columns(nullptr, "shop", ".."), "");
    EXPECT_EQ(tables("demo-project", ".", nullptr), "");
    EXPECT_EQ(tables("..", nullptr, nullptr), "error HY000");
    EXPECT_EQ(service.requests("/(\\.|%2E)").size(), 0u);
}

TEST_F(Catalog, APartialListIsNotASuccess) {
    // A refusal that concerns the one table (400, 403 or 404) leaves out its columns and keeps the
    // others. A 401, 429 or 500 says nothing about the table, so the whole call fails instead of
    // giving a short list.
    for (const int status : {400, 403, 404, 401, 429, 500}) {
        service.reply("/tables/customers", "{}", status);
        const std::string listed = columns(nullptr, "shop", nullptr, "id");
        if (status == 400 || status == 403 || status == 404) {
            EXPECT_EQ(pick(listed, {2}), "big_orders every_type orders ");
        } else {
            EXPECT_EQ(listed, "error HY000") << status;
        }
    }
    service.reply("/tables.pageToken", "{}", 404);
    EXPECT_EQ(tables("demo-project", "shop", nullptr), "error HY000");
    EXPECT_EQ(tables("locked-project", "any", nullptr), "error HY000");
    EXPECT_THAT(stmt.message(), HasSubstr("Unexpected response error from api code=403"));
}

TEST_F(Catalog, TypeInformationFollowsTheSwitchesAndTheVersion) {
    const auto types = [&](SQLSMALLINT type) {
        return pick(rows(SQLGetTypeInfo(stmt, type)), {1, 0, 2});
    };
    // Rows are in ascending order of type code, and a code recurs for each service type that it
    // covers: 2 stands for NUMERIC and BIGNUMERIC, 93 for DATETIME and TIMESTAMP.
    EXPECT_EQ(pick(rows(SQLGetTypeInfo(stmt, SQL_ALL_TYPES)), {1}),
              "-10 -9 -8 -7 -6 -5 -4 -3 -2 -1 1 2 2 3 3 4 5 6 7 8 12 12 12 12 91 92 93 93 ");
    // The | inside the braces is the cell separator: the literal prefix is {d ' and the suffix is
    // '}.
    EXPECT_EQ(rows(SQLGetTypeInfo(stmt, SQL_TYPE_DATE)),
              "DATE|91|10|{d '|'}|NULL|1|0|3|NULL|0|NULL|DATE|NULL|NULL|9|1|NULL|NULL|0");
    EXPECT_EQ(types(SQL_NUMERIC) + types(SQL_INTEGER) + types(SQL_TYPE_TIME),
              "2:NUMERIC:38 2:BIGNUMERIC:76 4:INT64:19 92:TIME:8 ");
    EXPECT_EQ(types(SQL_WVARCHAR) + types(SQL_TINYINT) + types(SQL_LONGVARBINARY),
              "-9:STRING:16384 -6:INT64:19 -4:BYTES:16384 ");
    EXPECT_EQ(types(SQL_GUID), "");

    // The switches move rows between codes: BIGNUMERIC goes from 2 to 12 and TIME from 92 to 93,
    // which leaves nothing under 92.
    reconnect("BNAsVarchar=1;TimeAsTimestamp=1");
    EXPECT_EQ(types(SQL_NUMERIC) + types(SQL_TYPE_TIME), "2:NUMERIC:38 ");
    EXPECT_EQ(
        types(SQL_VARCHAR),
        "12:STRING:16384 12:BIGNUMERIC:76 12:GEOGRAPHY:16384 12:RECORD:16384 12:STRUCT:16384 ");
    EXPECT_EQ(types(SQL_TYPE_TIMESTAMP), "93:DATETIME:26 93:TIME:26 93:TIMESTAMP:26 ");

    // Text and bytes are as long as their results are described.
    reconnect("MaxStringLen=1000000");
    EXPECT_EQ(types(SQL_WVARCHAR) + types(SQL_VARBINARY), "-9:STRING:1000000 -3:BYTES:1000000 ");
    // The longer limit reaches STRING and GEOGRAPHY, while RECORD and STRUCT keep 16384.
    // BIGNUMERIC is gone from this code because reconnecting dropped the earlier switches.
    EXPECT_EQ(types(SQL_VARCHAR),
              "12:STRING:1000000 12:GEOGRAPHY:1000000 12:RECORD:16384 12:STRUCT:16384 ");

    // The ODBC version is fixed when the connection is made, so this needs one of its own. Version
    // 2 codes dates and times as 9, 10 and 11, which sort between 8 and 12.
    connection older(SQL_OV_ODBC2);
    ASSERT_EQ(older.open(usual()), "ok");
    const statement asking(older);
    SQLGetTypeInfo(asking, SQL_ALL_TYPES);
    EXPECT_THAT(pick(asking.fetch_all(), {1, 0}),
                HasSubstr(" 9:DATE 10:TIME 11:DATETIME 11:TIMESTAMP 12:"));
}

TEST_F(Catalog, AnEmptyResultShowsExactlyItsOwnColumns) {
    SQLLEN unused = 0;
    // Column 30 lies beyond the widest result here, which has 19 columns. The binding must neither
    // widen a result nor stop the fetch.
    SQLBindCol(stmt, 30, SQL_C_SBIGINT, &unused, 0, nullptr);
    const auto width = [&](SQLRETURN result) {
        // The catalog call ran while the argument was evaluated, so its columns are counted before
        // the query below replaces them. That query shows that the statement can be used again
        // despite the stray binding.
        const int count = stmt.columns();
        EXPECT_EQ(rows(result), "");
        EXPECT_EQ(stmt.query("SELECT 1"), "1");
        return count;
    };
    SQLCHAR* const t = ansi("t");
    EXPECT_EQ(width(SQLStatistics(stmt, t, 1, t, 1, t, 1, SQL_INDEX_ALL, SQL_QUICK)), 13);
    EXPECT_EQ(width(SQLSpecialColumns(stmt, SQL_BEST_ROWID, t, 1, t, 1, t, 1, SQL_SCOPE_CURROW,
                                      SQL_NULLABLE)),
              8);
    EXPECT_EQ(width(SQLPrimaryKeys(stmt, t, 1, t, 1, t, 1)), 6);
    EXPECT_EQ(width(SQLForeignKeys(stmt, t, 1, t, 1, t, 1, t, 1, t, 1, t, 1)), 14);
    EXPECT_EQ(width(SQLProcedures(stmt, t, 1, t, 1, t, 1)), 8);
    EXPECT_EQ(width(SQLProcedureColumns(stmt, t, 1, t, 1, t, 1, t, 1)), 19);
    EXPECT_EQ(width(SQLTablePrivileges(stmt, t, 1, t, 1, t, 1)), 7);
    EXPECT_EQ(width(SQLColumnPrivileges(stmt, t, 1, t, 1, t, 1, t, 1)), 8);
}

}  // namespace
}  // namespace twbq::test
