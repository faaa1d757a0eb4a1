/*
 * Checks what the driver sends for a parameter: the type and text that reach the service, or the
 * error that stops the statement before a query goes out. Values are kept as raw bytes in buffers
 * that the fixture owns, and are sent either straight from the buffer or piece by piece at
 * execution. The service's record of the request is then read and reset, so that one case does not
 * see the request of another. Further tests cover how markers are described before they are bound,
 * arrays of parameter sets, and bindings made through descriptors.
 */
#include <cmath>
#include <functional>
#include <list>

#include "support/fixtures.h"

namespace twbq::test {
namespace {

/// A value as it stands in an application's buffer.
struct bound {
    // The C type says how to read the bytes, the SQL type what to send them as. The bytes of
    // image(-42), for one, are bound both as SQL_C_SLONG and as SQL_C_BINARY.
    SQLSMALLINT c_type, sql_type;
    std::string bytes;
    SQLSMALLINT scale = 0;
};

// Copies the object's bytes as they lie in memory, so numbers come out in the machine's byte
// order. Some expected texts count on little-endian: image(0x01020304) has to be 04 03 02 01.
template <class T>
std::string image(T value) {
    return {reinterpret_cast<const char*>(&value), sizeof value};
}

// size() counts UTF-16 units of two bytes, and no terminator is added: an a followed by an emoji
// is three units, hence six bytes.
std::string units(std::u16string_view text) {
    return {reinterpret_cast<const char*>(text.data()), 2 * text.size()};
}

// The fraction counts nanoseconds: 123456000 is .123456 of a second, which six digits hold
// exactly.
const std::string stamp = image(SQL_TIMESTAMP_STRUCT{2021, 4, 28, 10, 20, 30, 123456000});

struct Parameters : Connected {
    // Without an indicator the length is the byte count, so zeros inside a value count as data. An
    // indicator such as SQL_NULL_DATA takes the place of that length.
    void bind(SQLUSMALLINT index, const bound& value, std::optional<SQLLEN> indicator = {}) {
        // The driver gets the addresses of the bytes and of the length and reads them when the
        // statement executes. A std::list does not move its elements, so earlier bindings stay
        // valid as more are added; in a vector, a short string would move together with its inline
        // characters.
        auto& [bytes, length] =
            buffers.emplace_back(value.bytes, indicator.value_or(value.bytes.size()));
        ASSERT_EQ(stmt(SQLBindParameter(stmt, index, SQL_PARAM_INPUT, value.c_type, value.sql_type,
                                        38, value.scale, bytes.data(), std::ssize(bytes), &length)),
                  "ok");
    }

    /// The first parameter as it reached the service, or the error that kept it from being sent.
    std::string sent_parameter(const std::string& result) {
        // The value arrives as JSON such as {"value":"-42"}. The nine characters up to and
        // including the colon are cut here and the closing brace at the return, which leaves INT64
        // "-42" with its quotes, or a bare null for a NULL.
        const std::string text = result == "ok"
                                     ? sent("queryParameters/0/parameterType/type") + " " +
                                           sent("queryParameters/0/parameterValue").substr(9)
                                     : result;
        if (result != "ok") {
            EXPECT_EQ(sent("query"), "nothing");
        }
        // The text has to be read before this, since the reset forgets the request. It also lets
        // the next refused value find "nothing" as the query.
        service.command("reset");
        return result == "ok" ? text.substr(0, text.size() - 1) : text;
    }

    std::string put(const bound& type, const std::vector<std::string>& pieces) {
        // A data-at-execution length stands where the value's length would be, so executing stops
        // with "need data" and the first SQLParamData asks for the parameter.
        bind(1, type, SQL_LEN_DATA_AT_EXEC(0));
        SQLPOINTER token = nullptr;
        EXPECT_EQ(stmt.execute("SELECT ?"), "need data");
        EXPECT_EQ(stmt(SQLParamData(stmt, &token)), "need data");
        for (const std::string& piece : pieces)
            EXPECT_EQ(stmt(SQLPutData(stmt, ansi(piece), std::ssize(piece))), "ok");
        // This second call ends the value and runs the statement, so an error in converting the
        // joined pieces can surface here. Its outcome is what sent_parameter takes.
        return stmt(SQLParamData(stmt, &token));
    }

    /// Binds the value, then sends the same bytes as one piece.
    void expect_sent_bound_and_in_pieces(const bound& value, const std::string& expected) {
        SCOPED_TRACE(std::to_string(value.c_type) + " as " + std::to_string(value.sql_type));
        bind(1, value);
        EXPECT_EQ(sent_parameter(run("SELECT ?")), expected);
        bound piece = value;
        // With its bytes gone the binding holds no value, so what arrives can come from SQLPutData
        // alone.
        piece.bytes.clear();
        EXPECT_EQ(sent_parameter(put(piece, {value.bytes})), expected);
    }

    std::string run(const char* sql) {
        // An earlier successful SELECT leaves its cursor open. SQL_CLOSE ends that but keeps the
        // bindings made just before.
        SQLFreeStmt(stmt, SQL_CLOSE);
        return stmt(SQLExecDirect(stmt, ansi(sql), SQL_NTS));
    }

    std::string described(SQLUSMALLINT index) {
        SQLSMALLINT type = 0;
        // A size that the call leaves alone would show as a huge number and not as a plausible 0.
        SQLULEN size = ~0UL;
        const SQLRETURN result = SQLDescribeParam(stmt, index, &type, &size, nullptr, nullptr);
        return SQL_SUCCEEDED(result) ? std::to_string(type) + "," + std::to_string(size)
                                     : stmt(result);
    }

    // Grows for the whole test. Nothing is removed, so a pointer from an earlier bind stays valid
    // even after its marker is bound again.
    std::list<std::pair<std::string, SQLLEN>> buffers;
};

TEST_F(Parameters, EveryTypeComesBackUnchangedInBothMarkerModes) {
    // There are 36 digits before the point and 37 after it, more than the 38 digits of a NUMERIC,
    // so the value has to travel as BIGNUMERIC.
    const std::string big =
        "123456789012345678901234567890123456.1234567890123456789012345678901234567";
    // These stand in the order of the columns below. The numeric struct has sign 0 for negative,
    // scale 2 and the number 12345 stored low byte first as 39 30, hence -123.45. The same
    // timestamp goes to both dt and ts.
    const bound values[] = {
        {SQL_C_WCHAR, SQL_WVARCHAR, units(u"ħ\0😀'"s)},
        {SQL_C_BINARY, SQL_VARBINARY, "\0\xFF\x10"s},
        {SQL_C_SBIGINT, SQL_BIGINT, image(INT64_MIN)},
        {SQL_C_DOUBLE, SQL_DOUBLE, image(0.1)},
        {SQL_C_BIT, SQL_BIT, "\1"},
        {SQL_C_NUMERIC, SQL_NUMERIC, image(SQL_NUMERIC_STRUCT{5, 2, 0, {0x39, 0x30}})},
        {SQL_C_CHAR, SQL_DECIMAL, big},
        {SQL_C_TYPE_DATE, SQL_TYPE_DATE, image(SQL_DATE_STRUCT{1, 2, 3})},
        {SQL_C_TYPE_TIME, SQL_TYPE_TIME, image(SQL_TIME_STRUCT{9, 5, 0})},
        {SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, stamp},
        {SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, stamp},
    };
    const std::string columns = "s, b, i, f, ok, n, bn, d, t, dt, ts";
    for (const std::string mode : {"0", "1"}) {
        reconnect("HPTimestamp=1;PositionalParameter=" + mode);
        ASSERT_EQ(stmt.execute("DELETE FROM every_type WHERE TRUE"), "ok");
        ASSERT_EQ(stmt.prepare("INSERT INTO every_type (id, " + columns +
                               ") VALUES (ABS(-1),?,?,?,?,?,?,?,?,?,?,?)"),
                  "ok");
        // The statement is prepared once and run twice: first with the values, then with the same
        // values marked NULL, which gives the second row expected below.
        for (const std::optional<SQLLEN> indicator : {std::optional<SQLLEN>(), {SQL_NULL_DATA}}) {
            for (SQLUSMALLINT i = 0; i < std::size(values); ++i) bind(i + 1, values[i], indicator);
            ASSERT_EQ(stmt(SQLExecute(stmt)), "ok") << stmt.message();
        }
        // Mode 0 sends the markers as named parameters, P1 for the first; mode 1 sends them
        // without names.
        EXPECT_EQ(sent("queryParameters/0/name"), mode == "0" ? "P1" : "absent");
        EXPECT_EQ(stmt.query("SELECT " + columns + " FROM every_type"),
                  "ħ\0😀'|00ff10|-9223372036854775808|0.1|1|-123.45|"s + big +
                      "|0001-02-03|09:05:00|2021-04-28 10:20:30.123456|2021-04-28 10:20:30.123456;"
                      "NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL");
    }
}

TEST_F(Parameters, AreSentExactlyOrNotAtAll) {
    // A fraction is cut toward zero, so -2.9 goes as -2, and " 12x" is read up to the x. What does
    // not fit is refused: 2147483648 is one above the largest SQL_INTEGER, though the INT64 that
    // is sent could hold it, and three bytes make no four-byte integer. Text must be well formed:
    // C3 followed by a parenthesis is no UTF-8, and D83D alone is half a surrogate pair. Binary
    // text needs pairs of hex digits, so 0x0aFF becomes 0A FF, which is Cv8= in base64.
    const std::pair<bound, const char*> cases[] = {
        {{SQL_C_SLONG, SQL_INTEGER, image(-42)}, R"(INT64 "-42")"},
        {{SQL_C_DOUBLE, SQL_INTEGER, image(-2.9)}, R"(INT64 "-2")"},
        {{SQL_C_CHAR, SQL_SMALLINT, " 12x"}, R"(INT64 "12")"},
        {{SQL_C_CHAR, SQL_INTEGER, "x12"}, "error 22018"},
        {{SQL_C_FLOAT, SQL_INTEGER, image(2147483648.f)}, "error 22003"},
        {{SQL_C_DOUBLE, SQL_INTEGER, image(std::nan(""))}, "error 22003"},
        {{SQL_C_BINARY, SQL_INTEGER, "abc"}, "error 22003"},
        {{SQL_C_WCHAR, SQL_INTEGER, units(u"\u0131")}, "error 22018"},
        {{SQL_C_DOUBLE, SQL_BIGINT, image(1e15)}, R"(INT64 "1000000000000000")"},
        {{SQL_C_DOUBLE, SQL_VARCHAR, image(0.1 + 0.2)}, R"(STRING "0.30000000000000004")"},
        {{SQL_C_DOUBLE, SQL_VARCHAR, image(1500.0)}, R"(STRING "1500")"},
        {{SQL_C_DOUBLE, SQL_WVARCHAR, image(1e15)}, R"(STRING "1E+15")"},
        {{SQL_C_FLOAT, SQL_VARCHAR, image(1.1f)}, R"(STRING "1.1")"},
        {{SQL_C_DOUBLE, SQL_DOUBLE, image(std::nan(""))}, R"(FLOAT64 "NaN")"},
        {{SQL_C_FLOAT, SQL_REAL, image(-INFINITY)}, R"(FLOAT64 "-Infinity")"},
        {{SQL_C_CHAR, SQL_DOUBLE, "1,5"}, "error 22018"},
        {{SQL_C_CHAR, SQL_VARCHAR, "\xC3("}, "error 22018"},
        {{SQL_C_WCHAR, SQL_WVARCHAR, "\x3D\xD8"}, "error 22018"},
        {{SQL_C_CHAR, SQL_BINARY, "0x0aFF"}, R"(BYTES "Cv8=")"},
        {{SQL_C_CHAR, SQL_BINARY, "abc"}, "error 22018"},
        {{SQL_C_CHAR, SQL_BINARY, "zz"}, "error 22018"},
        {{SQL_C_BINARY, SQL_LONGVARBINARY, "a"}, "error 07006"},
        {{SQL_C_TYPE_TIMESTAMP, SQL_VARCHAR, stamp, 6}, R"(STRING "2021-04-28T10:20:30.123456Z")"},
        {{SQL_C_CHAR, SQL_TYPE_TIMESTAMP, "2021-04-28 01:20:30 +05:30"},
         R"(DATETIME "2021-04-28T01:20:30")"},
        {{SQL_C_CHAR, SQL_TYPE_DATE, "2021-04-28T"}, "error 22003"},
        {{SQL_C_SLONG, SQL_TYPE_DATE, image(1)}, "error 07006"},
    };
    for (const auto& [value, expected] : cases) {
        bind(1, value);
        EXPECT_EQ(sent_parameter(run("SELECT ?")), expected);
    }
    // -7 is neither a length nor one of ODBC's special indicators, so it is refused as a bad
    // length.
    bind(1, {SQL_C_CHAR, SQL_VARCHAR, "x"}, -7);
    EXPECT_EQ(sent_parameter(run("SELECT ?")), "error HY090");
    // A length of 3 promises data that the null pointer below cannot give.
    SQLLEN length = 3;
    SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 3, 0, nullptr, 0, &length);
    EXPECT_EQ(sent_parameter(run("SELECT ?")), "error HY009");
    // Without an indicator pointer the text runs to its terminator, and the buffer length of 0
    // does not limit it.
    SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 10, 0, wide(u"abc"), 0,
                     nullptr);
    EXPECT_EQ(sent_parameter(run("SELECT ?")), R"(STRING "abc")");
    // The second marker has no binding, so the statement is refused as a whole although the first
    // is still bound.
    EXPECT_EQ(sent_parameter(run("SELECT ?, ?")), "error 07002");
}

TEST_F(Parameters, GoAsTheTextsThatTheServiceReads) {
    // SQL_TINYINT is sent as BOOL just like SQL_BIT. Text may be true or false whatever its case,
    // or a number with blanks, sign and exponent, so " +0.0E3 " is false. The errors keep the
    // reasons apart: 22018 for text that is no such value, 22001 for 0.5, whose fraction would be
    // lost, and 22003 for 2 or -1, which are out of range.
    const std::pair<bound, const char*> cases[] = {
        {{SQL_C_SLONG, SQL_INTEGER, image(7)}, R"(INT64 "7")"},
        {{SQL_C_DOUBLE, SQL_DOUBLE, image(2.5)}, R"(FLOAT64 "2.5")"},
        {{SQL_C_BIT, SQL_BIT, "\1"}, R"(BOOL "true")"},
        {{SQL_C_BIT, SQL_BIT, "\0"s}, R"(BOOL "false")"},
        {{SQL_C_TINYINT, SQL_TINYINT, "\5"}, R"(BOOL "true")"},
        {{SQL_C_UTINYINT, SQL_TINYINT, "\0"s}, R"(BOOL "false")"},
        {{SQL_C_CHAR, SQL_BIT, "1"}, R"(BOOL "true")"},
        {{SQL_C_CHAR, SQL_BIT, " +0.0E3 "}, R"(BOOL "false")"},
        {{SQL_C_CHAR, SQL_BIT, "tRUE"}, R"(BOOL "true")"},
        {{SQL_C_WCHAR, SQL_BIT, units(u"False")}, R"(BOOL "false")"},
        {{SQL_C_SLONG, SQL_BIT, image(1)}, R"(BOOL "true")"},
        {{SQL_C_CHAR, SQL_BIT, "yes"}, "error 22018"},
        {{SQL_C_CHAR, SQL_BIT, "1x"}, "error 22018"},
        {{SQL_C_CHAR, SQL_BIT, "0.5"}, "error 22001"},
        {{SQL_C_CHAR, SQL_BIT, "2"}, "error 22003"},
        {{SQL_C_DOUBLE, SQL_BIT, image(-1.0)}, "error 22003"},
        {{SQL_C_TYPE_DATE, SQL_BIT, image(SQL_DATE_STRUCT{2021, 4, 28})}, "error 07006"},
    };
    for (const auto& [value, expected] : cases) expect_sent_bound_and_in_pieces(value, expected);
}

TEST_F(Parameters, AZoneOffsetIsAppliedToATimestamp) {
    // 23:30 at -10:30 is 10:00 UTC on the next day, and that instant has to match the order. Where
    // the parameter goes as a DATETIME, as with "SELECT ?", the offset is dropped instead:
    // 01:20:30 +05:30 is sent as 01:20:30.
    bind(1, {SQL_C_CHAR, SQL_TYPE_TIMESTAMP, "2024-01-04 23:30:00 -10:30"});
    EXPECT_EQ(stmt.query("SELECT id FROM orders WHERE placed = ?"), "10");
}

TEST_F(Parameters, AreDescribedOnceByTheColumnsTheyMeet) {
    ASSERT_EQ(stmt.prepare(
                  "SELECT id FROM customers WHERE joined > ? AND name LIKE ? ORDER BY id LIMIT ?"),
              "ok");
    // Columns give the types of the first two, a date of 10 characters and a text of 16384. LIMIT
    // meets no column, so its marker falls back to SQL_VARCHAR with 8192.
    EXPECT_EQ(described(1) + " " + described(2) + " " + described(3), "91,10 -9,16384 12,8192");
    EXPECT_EQ(described(4), "error 07009");
    // Three descriptions and a refused index share a single request, so the answer to the first
    // has to be kept.
    EXPECT_EQ(service.requests(query_call).size(), 1u);
    // Markers are matched to columns by position, row by row. The comma inside MOD(5, 2) must not
    // start a new value, so the first marker belongs to total; the second row begins again at id.
    ASSERT_EQ(stmt.prepare("INSERT INTO orders (id, total) VALUES (MOD(5, 2), ?), (?, ?)"), "ok");
    EXPECT_EQ(described(1) + " " + described(2) + " " + described(3), "2,38 -5,19 2,38");
    // Sizes are those of the columns' own descriptions, not their display sizes.
    ASSERT_EQ(stmt.prepare("SELECT id FROM every_type WHERE f = ? AND i = ?"), "ok");
    EXPECT_EQ(described(1) + " " + described(2), "8,15 -5,19");

    ASSERT_EQ(stmt.prepare("DELETE FROM missing WHERE a = ?"), "ok");
    EXPECT_EQ(described(1), "error HY000 HY000");
    // The failure has to show in a read of the descriptor's count as well, and there the message
    // belongs to the descriptor handle, not to the statement.
    const SQLHDESC ipd = stmt.descriptor(SQL_ATTR_IMP_PARAM_DESC);
    SQLSMALLINT count = 0;
    EXPECT_EQ(SQLGetDescField(ipd, 0, SQL_DESC_COUNT, &count, 0, nullptr), SQL_ERROR);
    EXPECT_THAT(messages(SQL_HANDLE_DESC, ipd), HasSubstr("Not found: Table"));
}

TEST_F(Parameters, LeaveAQueryDescribableBeforeTheyAreBound) {
    const char* sql =
        "SELECT id, s FROM every_type WHERE d = ? AND ts < ? AND bn > ? AND s LIKE ? AND ok = ?";
    // The lambdas below capture this by reference, so they use the handle that is fetched anew
    // after a reconnect.
    SQLHDESC ird = SQL_NULL_HDESC;
    const auto column = [&](SQLUSMALLINT number) {
        char name[16] = "";
        SQLSMALLINT type = 0;
        const SQLRETURN result =
            SQLDescribeCol(stmt, number, ansi(name), 16, nullptr, &type, nullptr, nullptr, nullptr);
        return stmt(result) + " " + name + " " + std::to_string(type);
    };
    // Each of the calls that describe the result may be the first.
    const std::pair<std::function<std::string()>, std::string> first_calls[] = {
        {[&] {
             SQLSMALLINT count = 0;
             const SQLRETURN result = SQLNumResultCols(stmt, &count);
             return stmt(result) + " " + std::to_string(count);
         },
         "ok 2"},
        {[&] { return column(2); }, "ok s -9"},
        {[&] {
             char name[16] = "";
             const SQLRETURN result =
                 SQLColAttribute(stmt, 1, SQL_DESC_NAME, name, 16, nullptr, nullptr);
             return stmt(result) + " " + name;
         },
         "ok id"},
        {[&] {
             SQLSMALLINT type = 0;
             const SQLRETURN result =
                 SQLGetDescField(ird, 2, SQL_DESC_CONCISE_TYPE, &type, 0, nullptr);
             return stmt(result) + " " + std::to_string(type);
         },
         "ok -9"},
    };
    // The parameters of the statement's dry run, as the service read them.
    const auto dry_run = [&] {
        // Gives texts such as "true;P1 DATE;P5 BOOL=true". A parameter without a value shows its
        // type alone, one with a value adds it after the equals sign, and a positional one has no
        // name in front.
        std::string text = sent("dryRun");
        for (const json& each :
             service.requests(query_call).back()["json"]["queryParameters"].elements()) {
            const std::string name = each["name"].text(), value = each["parameterValue"].text();
            text += ";" + (name == "absent" ? "" : name + " ") + each["parameterType/type"].text() +
                    (value == "absent" ? "" : "=" + each["parameterValue/value"].text());
        }
        return text;
    };
    for (const std::string mode : {"0", "1"}) {
        SCOPED_TRACE("PositionalParameter=" + mode);
        reconnect("PositionalParameter=" + mode);
        ird = stmt.descriptor(SQL_ATTR_IMP_ROW_DESC);
        const auto marker = [&](int number, const char* type) {
            return ";" + (mode == "0" ? "P" + std::to_string(number) + " " : "") + type;
        };
        // The markers that stay unbound are expected with the type of their column and no value.
        const std::string nulls = marker(1, "DATE") + marker(2, "TIMESTAMP") +
                                  marker(3, "BIGNUMERIC") + marker(4, "STRING");
        for (const auto& [call, expected] : first_calls) {
            // Preparing again drops the earlier description, so each call in turn is the one that
            // sets off the dry run.
            ASSERT_EQ(stmt.prepare(sql), "ok");
            EXPECT_EQ(call(), expected) << stmt.message();
            EXPECT_EQ(dry_run(), "true" + nulls + marker(5, "BOOL"));
        }
        // A bound marker goes with its value, and the query runs with them all.
        bind(5, {SQL_C_BIT, SQL_BIT, "\1"});
        ASSERT_EQ(stmt.prepare(sql), "ok");
        EXPECT_EQ(stmt.columns(), 2);
        EXPECT_EQ(dry_run(), "true" + nulls + marker(5, "BOOL=true"));
        // The remaining markers are bound after the description, and the statement then executes
        // without being prepared again.
        bind(1, {SQL_C_TYPE_DATE, SQL_TYPE_DATE, image(SQL_DATE_STRUCT{2021, 6, 12})});
        bind(2, {SQL_C_CHAR, SQL_TYPE_TIMESTAMP, "2022-01-01 00:00:00"});
        bind(3, {SQL_C_CHAR, SQL_DECIMAL, "1"});
        bind(4, {SQL_C_CHAR, SQL_VARCHAR, "h%"});
        ASSERT_EQ(stmt(SQLExecute(stmt)), "ok") << stmt.message();
        EXPECT_EQ(stmt.fetch_all(), "1|héllo 😀");

        // A marker that the description cannot reach is described, and sent, as text.
        SQLFreeStmt(stmt, SQL_RESET_PARAMS);
        // Marker 1 is left unbound. It stands in the select list, where no column gives it a type.
        bind(2, {SQL_C_CHAR, SQL_VARCHAR, "Ada Lovelace"});
        ASSERT_EQ(stmt.prepare("SELECT ? AS tag, id FROM customers WHERE name = ?"), "ok");
        EXPECT_EQ(column(1), "ok tag -9") << stmt.message();
        EXPECT_EQ(dry_run(), "true" + marker(1, "STRING") + marker(2, "STRING=Ada Lovelace"));
        bind(1, {SQL_C_CHAR, SQL_VARCHAR, "x"});
        ASSERT_EQ(stmt(SQLExecute(stmt)), "ok") << stmt.message();
        EXPECT_EQ(stmt.fetch_all(), "x|1");
    }
}

TEST_F(Parameters, ArriveInPieces) {
    // Six bytes: 61 00 for the a, then the four of a surrogate pair. A cut after four splits the
    // pair, so the pieces have to be joined before they are converted. The first piece sent alone
    // ends in half a pair and is an error.
    const std::string emoji = units(u"a😀");
    EXPECT_EQ(sent_parameter(
                  put({SQL_C_WCHAR, SQL_WLONGVARCHAR, ""}, {emoji.substr(0, 4), emoji.substr(4)})),
              R"(STRING "a😀")");
    EXPECT_EQ(stmt.fetch_all(), "a😀");
    // The empty piece in the middle adds nothing and does not end the value: 00 and FF arrive
    // together as AP8=.
    EXPECT_EQ(sent_parameter(put({SQL_C_BINARY, SQL_VARBINARY, ""}, {"\0"s, "", "\xFF"})),
              R"(BYTES "AP8=")");
    // Scale 3 does not shorten the fraction to milliseconds.
    EXPECT_EQ(sent_parameter(put({SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, "", 3}, {stamp})),
              R"(DATETIME "2021-04-28T10:20:30.123456")");
    EXPECT_EQ(sent_parameter(put({SQL_C_DOUBLE, SQL_VARCHAR, ""}, {image(1234567.891)})),
              R"(STRING "1234567.891")");
    EXPECT_EQ(sent_parameter(put({SQL_C_DOUBLE, SQL_INTEGER, ""}, {image(1e20)})), "error 22003");
    EXPECT_EQ(sent_parameter(put({SQL_C_CHAR, SQL_INTEGER, ""}, {"x"})), "error 22018");
    EXPECT_EQ(sent_parameter(put({SQL_C_WCHAR, SQL_WLONGVARCHAR, ""}, {emoji.substr(0, 4)})),
              "error 22018");

    // The token that SQLParamData hands back is the bound buffer's address, so "first" and "third"
    // serve both to tell the parameters apart and as text to send.
    bind(1, {SQL_C_CHAR, SQL_VARCHAR, "first"}, SQL_DATA_AT_EXEC);
    bind(2, {SQL_C_CHAR, SQL_VARCHAR, "bound"});
    bind(3, {SQL_C_CHAR, SQL_VARCHAR, "third"}, SQL_DATA_AT_EXEC);
    ASSERT_EQ(stmt.execute("SELECT ?, ?, ?"), "need data");
    // Runs until the statement has executed. The parameter that starts with f is answered with
    // NULL, the other with its own text. The one bound in the ordinary way is not waiting for
    // data, yet keeps its place in the row.
    for (SQLPOINTER token; SQLParamData(stmt, &token) == SQL_NEED_DATA;) {
        SQLPutData(stmt, token, *static_cast<char*>(token) == 'f' ? SQL_NULL_DATA : SQL_NTS);
    }
    EXPECT_EQ(stmt.fetch_all(), "NULL|bound|third");
}

TEST_F(Parameters, NeverInventADateOrATime) {
    const std::string time = image(SQL_TIME_STRUCT{10, 20, 30});
    const std::string date = image(SQL_DATE_STRUCT{2021, 4, 28});
    // A time has no date to give and a date no time, so neither may stand in for the other. Two
    // conversions stay allowed: a date becomes a timestamp at midnight, and a timestamp text gives
    // up its date to become a time. Structs fail with 07006, because the pair of types is already
    // impossible; texts fail with 22018, because it is their content that does not suit.
    const std::pair<bound, const char*> cases[] = {
        {{SQL_C_TYPE_TIME, SQL_TYPE_DATE, time}, "error 07006"},
        {{SQL_C_TIME, SQL_DATE, time}, "error 07006"},
        {{SQL_C_TYPE_DATE, SQL_TYPE_TIME, date}, "error 07006"},
        {{SQL_C_DATE, SQL_TIME, date}, "error 07006"},
        {{SQL_C_CHAR, SQL_TYPE_DATE, "10:20:30"}, "error 22018"},
        {{SQL_C_CHAR, SQL_TYPE_DATE, "{t '10:20:30'}"}, "error 22018"},
        {{SQL_C_CHAR, SQL_TYPE_TIME, "Apr 28 2021"}, "error 22018"},
        {{SQL_C_WCHAR, SQL_TYPE_TIME, units(u"20210428")}, "error 22018"},
        {{SQL_C_TYPE_DATE, SQL_TYPE_TIMESTAMP, date}, R"(DATETIME "2021-04-28T00:00:00")"},
        {{SQL_C_CHAR, SQL_TYPE_TIME, "2021-04-28 10:20:30"}, R"(TIME "10:20:30")"},
    };
    for (const auto& [value, expected] : cases) expect_sent_bound_and_in_pieces(value, expected);

    // The record names the parameter that was refused.
    bind(1, {SQL_C_CHAR, SQL_TYPE_TIME, "10:20:30"});
    bind(2, {SQL_C_TYPE_TIME, SQL_TYPE_DATE, time});
    EXPECT_EQ(sent_parameter(run("SELECT ?, ?")), "error 07006");
    SQLINTEGER column = 0;
    // Walks the records until one names column 2 or none is left, because the record that carries
    // the number need not be the first.
    for (SQLSMALLINT i = 1;
         column != 2 && SQLGetDiagField(SQL_HANDLE_STMT, stmt, i, SQL_DIAG_COLUMN_NUMBER, &column,
                                        0, nullptr) == SQL_SUCCESS;
         ++i) {
    }
    EXPECT_EQ(column, 2);
}

TEST_F(Parameters, KeepAFractionOfASecondWhateverTheirScale) {
    // Half a second is 500000000 nanoseconds. The scale is left at 0 in these cases, which would
    // leave no digits of the fraction if it were applied, yet six are expected.
    const std::string half = image(SQL_TIMESTAMP_STRUCT{2021, 4, 28, 10, 20, 30, 500000000});
    const std::pair<bound, const char*> cases[] = {
        {{SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, half},
         R"(DATETIME "2021-04-28T10:20:30.500000")"},
        {{SQL_C_TYPE_TIMESTAMP, SQL_VARCHAR, half}, R"(STRING "2021-04-28T10:20:30.500000Z")"},
        {{SQL_C_TYPE_TIMESTAMP, SQL_VARCHAR, stamp}, R"(STRING "2021-04-28T10:20:30.123456Z")"},
    };
    for (const auto& [value, expected] : cases) {
        bind(1, value);
        EXPECT_EQ(sent_parameter(run("SELECT ?")), expected);
    }
    EXPECT_EQ(sent_parameter(put({SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, ""}, {half})),
              R"(DATETIME "2021-04-28T10:20:30.500000")");
    EXPECT_EQ(sent_parameter(put({SQL_C_TYPE_TIMESTAMP, SQL_VARCHAR, ""}, {half})),
              R"(STRING "2021-04-28T10:20:30.500000Z")");
}

TEST_F(Parameters, ArriveInPiecesAsTheyWouldBeBound) {
    // A zero byte after the hex digits is ignored. On the 12-hour clock PM adds 12 except at 12
    // itself: 10:20:30 PM is 22:20:30, 12:30:00 PM stays as it is and 12:00:00 AM is 00:00:00.
    const std::pair<bound, const char*> cases[] = {
        {{SQL_C_CHAR, SQL_VARBINARY, "0x0aFF"}, R"(BYTES "Cv8=")"},
        {{SQL_C_CHAR, SQL_BINARY, "0aFF\0"s}, R"(BYTES "Cv8=")"},
        {{SQL_C_CHAR, SQL_TYPE_TIME, "10:20:30 PM"}, R"(TIME "22:20:30")"},
        {{SQL_C_CHAR, SQL_TYPE_TIME, "12:00:00 AM"}, R"(TIME "00:00:00")"},
        {{SQL_C_CHAR, SQL_TYPE_TIME, "12:30:00 PM"}, R"(TIME "12:30:00")"},
    };
    for (const auto& [value, expected] : cases) {
        bind(1, value);
        EXPECT_EQ(sent_parameter(run("SELECT ?")), expected) << value.bytes;
        // The cut after three bytes can fall inside a unit: "0x0aFF" splits into "0x0" and "aFF",
        // which puts the two digits of the first byte into different pieces.
        EXPECT_EQ(sent_parameter(put({SQL_C_CHAR, value.sql_type, ""},
                                     {value.bytes.substr(0, 3), value.bytes.substr(3)})),
                  expected)
            << value.bytes;
    }

    // A piece of no bytes may come without a buffer.
    for (const std::string first : {"", "ab"}) {
        bind(1, {SQL_C_CHAR, SQL_VARCHAR, ""}, SQL_DATA_AT_EXEC);
        SQLPOINTER token = nullptr;
        ASSERT_EQ(stmt.execute("SELECT ?"), "need data");
        ASSERT_EQ(stmt(SQLParamData(stmt, &token)), "need data");
        if (!first.empty()) {
            EXPECT_EQ(stmt(SQLPutData(stmt, ansi(first), SQL_NTS)), "ok");
        }
        // When nothing was put before, this is the sole piece, and it has to give an empty text,
        // not a NULL. After "ab" it has to leave the text as it was.
        EXPECT_EQ(stmt(SQLPutData(stmt, nullptr, 0)), "ok");
        EXPECT_EQ(sent_parameter(stmt(SQLParamData(stmt, &token))), "STRING \"" + first + '"');
    }
}

TEST_F(Parameters, InPiecesAreSentAsTheSameBytesBound) {
    const std::string half = image(SQL_TIMESTAMP_STRUCT{2021, 4, 28, 10, 20, 30, 500000000});
    // Binary takes the bytes as they lie: 0x01020304 becomes 04 03 02 01, 1.5 becomes six zero
    // bytes and F8 3F, and the letter U+0127 becomes 27 01. In the other direction, four binary
    // bytes are read as an integer.
    const std::pair<bound, const char*> cases[] = {
        {{SQL_C_SLONG, SQL_VARBINARY, image(0x01020304)}, R"(BYTES "BAMCAQ==")"},
        {{SQL_C_DOUBLE, SQL_BINARY, image(1.5)}, R"(BYTES "AAAAAAAA+D8=")"},
        {{SQL_C_WCHAR, SQL_VARBINARY, units(u"aħ")}, R"(BYTES "YQAnAQ==")"},
        {{SQL_C_BINARY, SQL_INTEGER, image(-42)}, R"(INT64 "-42")"},
        {{SQL_C_TYPE_TIMESTAMP, SQL_VARCHAR, half}, R"(STRING "2021-04-28T10:20:30.500000Z")"},
        {{SQL_C_TYPE_TIME, SQL_VARCHAR, image(SQL_TIME_STRUCT{10, 20, 30})},
         R"(STRING "T10:20:30")"},
    };
    for (const auto& [value, expected] : cases) expect_sent_bound_and_in_pieces(value, expected);

    // A NULL is the whole value, and so is a value of fixed size, which must have a buffer.
    std::int32_t seven = 7;
    using piece = std::pair<void*, SQLLEN>;
    // A row holds an optional piece that must be accepted and a second one that must be refused.
    // The length 0 given with &seven does not make the piece empty: the C type fixes the size, so
    // the first call already supplies the whole integer and the repeat is one piece too many.
    const std::tuple<bound, std::optional<piece>, piece, const char*> refused[] = {
        {{SQL_C_CHAR, SQL_VARCHAR, ""},
         piece{nullptr, SQL_NULL_DATA},
         {ansi("c"), 1},
         "error HY020"},
        {{SQL_C_SLONG, SQL_INTEGER, ""}, piece{&seven, 0}, {&seven, 0}, "error HY019"},
        {{SQL_C_SLONG, SQL_INTEGER, ""}, {}, {nullptr, 0}, "error HY009"},
    };
    for (const auto& [value, first, second, expected] : refused) {
        bind(1, value, SQL_DATA_AT_EXEC);
        SQLPOINTER token = nullptr;
        ASSERT_EQ(stmt.execute("SELECT ?"), "need data");
        ASSERT_EQ(stmt(SQLParamData(stmt, &token)), "need data");
        if (first) {
            EXPECT_EQ(stmt(SQLPutData(stmt, first->first, first->second)), "ok");
        }
        EXPECT_EQ(stmt(SQLPutData(stmt, second.first, second.second)), expected);
    }
    // The statements above were still waiting for data when a piece was refused, so no query has
    // gone out.
    EXPECT_EQ(sent("query"), "nothing");
}

// Gives the statement arrays of four parameter sets. The driver is handed the addresses of
// statuses and processed and fills them while it executes, so both are members that last for the
// whole test.
struct Arrays : Connected {
    Arrays() {
        SQLSetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, number(4), 0);
        SQLSetStmtAttr(stmt, SQL_ATTR_PARAM_STATUS_PTR, statuses, 0);
        SQLSetStmtAttr(stmt, SQL_ATTR_PARAMS_PROCESSED_PTR, &processed, 0);
    }

    // In column-wise arrays the size of one element is the step to the next set: 8 bytes for the
    // id, whose C type fixes it, and the buffer length 4 for the name. The id has no length array,
    // so it cannot be NULL.
    void bind(void* id, void* name, SQLLEN* length) {
        SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_INTEGER, 0, 0, id, 0,
                         nullptr);
        SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 3, 0, name, 4, length);
    }

    std::string insert() { return stmt.execute("INSERT INTO customers (id, name) VALUES (?, ?)"); }
    // Reads through a statement of its own, on which no parameter array is set, and leaves out
    // rows with ids up to 3.
    std::string inserted() {
        return statement(db).query("SELECT id, name FROM customers WHERE id > 3");
    }

    SQLUSMALLINT statuses[4] = {};
    // Starts at a number that four sets cannot give, so a count that was not written is noticed.
    SQLULEN processed = ~0UL;
    SQLBIGINT ids[4] = {4, 5, 6, 7};
    char names[4][4] = {"a", "bb", "ccc", "d"};
    // The length 2 cuts "ccc" to "cc", and the last set is NULL in spite of the "d" in its buffer.
    SQLLEN lengths[4] = {SQL_NTS, SQL_NTS, 2, SQL_NULL_DATA};
};

TEST_F(Arrays, ColumnWiseSetsRunInOrderExceptTheIgnored) {
    SQLUSMALLINT operations[] = {SQL_PARAM_PROCEED, SQL_PARAM_IGNORE, SQL_PARAM_PROCEED,
                                 SQL_PARAM_PROCEED};
    SQLSetStmtAttr(stmt, SQL_ATTR_PARAM_OPERATION_PTR, operations, 0);
    bind(ids, names, lengths);
    EXPECT_EQ(insert(), "ok");
    // The ignored set counts neither as a row nor as processed, and its status reads unused.
    EXPECT_EQ(std::pair(stmt.row_count(), processed), std::pair(3L, 3UL));
    EXPECT_THAT(statuses, ElementsAre(SQL_PARAM_SUCCESS, SQL_PARAM_UNUSED, SQL_PARAM_SUCCESS,
                                      SQL_PARAM_SUCCESS));
    EXPECT_EQ(inserted(), "4|a;6|cc;7|NULL");
}

TEST_F(Arrays, RowWiseSetsStopAtTheFirstFailure) {
    // The bind offset skips the first row, so sets 1 to 4 are rows[1] to rows[4]. The id of set 3,
    // 2 to the power of 40, does not fit SQL_INTEGER.
    struct row {
        char name[4];
        SQLLEN length;
        SQLBIGINT id;
    } rows[] = {{"", 0, 0}, {"a", 1, 4}, {"b", 1, 5}, {"c", 1, 1L << 40}, {"d", 1, 7}};
    SQLLEN offset = sizeof(row);
    // A bind type other than zero is the step in bytes from one set to the next, for name, length
    // and id alike.
    SQLSetStmtAttr(stmt, SQL_ATTR_PARAM_BIND_TYPE, number(sizeof(row)), 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_PARAM_BIND_OFFSET_PTR, &offset, 0);
    bind(&rows[0].id, rows[0].name, &rows[0].length);
    EXPECT_EQ(insert(), "error 22003");
    EXPECT_EQ(stmt.row_numbers(), "3");
    // The failed set counts as processed. The one after it is not tried, and the two before it
    // stay inserted.
    EXPECT_EQ(processed, 3u);
    EXPECT_THAT(statuses, ElementsAre(SQL_PARAM_SUCCESS, SQL_PARAM_SUCCESS, SQL_PARAM_ERROR,
                                      SQL_PARAM_UNUSED));
    EXPECT_EQ(inserted(), "4|a;5|b");
}

TEST_F(Arrays, ARecordNamesTheSetWhoseJobFailed) {
    bind(ids, names, lengths);
    // The jobs of the sets, not the dry run that describes the parameters.
    const auto refuse_job = [&](int skip) {
        // Lets the given number of matching requests pass and answers the next with status 400, so
        // a skip of 2 makes the job of set 3 fail.
        service.command("script",
                        "'match': {'path': '/queries$', 'body': 'queryParameters'}, "
                        "'skip': " +
                            std::to_string(skip) +
                            ", 'reply': {'status': 400, 'json': {'error': "
                            "{'code': 400, 'message': 'no'}}}");
    };
    refuse_job(2);
    EXPECT_EQ(insert(), "error HY000");
    EXPECT_EQ(stmt.row_numbers(), "3");
    EXPECT_THAT(statuses, ElementsAre(SQL_PARAM_SUCCESS, SQL_PARAM_SUCCESS, SQL_PARAM_ERROR,
                                      SQL_PARAM_UNUSED));
    // One set is no array: its failure is the statement's.
    SQLSetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, number(1), 0);
    refuse_job(0);
    EXPECT_EQ(insert(), "error HY000");
    // -1 is ODBC's mark for a record that belongs to no row.
    EXPECT_EQ(stmt.row_numbers(), "-1");
}

TEST_F(Arrays, AreRefusedWhereASetWouldBeLost) {
    bind(ids, names, lengths);
    // A query would have a separate result for each of the four sets. The next statement shows
    // that a leading comment or WITH does not hide a query.
    EXPECT_EQ(stmt.execute("SELECT id FROM customers WHERE id = ?"), "error HYC00");
    EXPECT_EQ(stmt.execute("/* c */ WITH t AS (SELECT ?) SELECT * FROM t"), "error HYC00");
    // One data-at-execution length is enough to refuse the array, even when it stands in the third
    // set.
    lengths[2] = SQL_DATA_AT_EXEC;
    EXPECT_EQ(insert(), "error HYC00");
    EXPECT_EQ(sent("query"), "nothing");
    lengths[2] = SQL_NTS;
    // With a buffer length of 0 there is no step from one name to the next. The first set needs
    // none and is inserted; the second cannot be located, and the run ends there.
    SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 3, 0, names, 0, lengths);
    EXPECT_EQ(insert(), "error HY090");
    EXPECT_EQ(inserted(), "4|a");
}

TEST_F(Parameters, BindThroughExplicitAndCopiedDescriptors) {
    SQLHDESC apd = SQL_NULL_HDESC, ard = SQL_NULL_HDESC;
    SQLAllocHandle(SQL_HANDLE_DESC, db, &apd);
    SQLAllocHandle(SQL_HANDLE_DESC, db, &ard);
    SQLINTEGER id = 2;
    char city[16] = "";
    // The record holds the address of id and not its value, so a later change to id is seen when a
    // statement executes.
    ASSERT_EQ(SQLSetDescRec(apd, 1, SQL_C_SLONG, 0, 0, 0, 0, &id, nullptr, nullptr), SQL_SUCCESS);
    SQLSetStmtAttr(stmt, SQL_ATTR_APP_PARAM_DESC, apd, 0);
    SQLBindCol(stmt, 1, SQL_C_CHAR, city, sizeof city, nullptr);
    // The copy takes the column binding along, so ard points to city as well.
    ASSERT_EQ(SQLCopyDesc(stmt.descriptor(SQL_ATTR_APP_ROW_DESC), ard), SQL_SUCCESS);

    const statement other(db);
    // Copying into the other statement's own descriptor gives it the same address, so both
    // statements read the one id.
    ASSERT_EQ(SQLCopyDesc(apd, other.descriptor(SQL_ATTR_APP_PARAM_DESC)), SQL_SUCCESS);
    SQLSetStmtAttr(other, SQL_ATTR_APP_ROW_DESC, ard, 0);
    for (const auto& [each, expected] :
         {std::pair<const statement*, const char*>{&stmt, "Zürich"}, {&other, "東京"}}) {
        ASSERT_EQ(each->execute("SELECT city FROM customers WHERE id = ?"), "ok")
            << each->message();
        SQLFetch(*each);
        EXPECT_STREQ(city, expected);
        // The other statement comes next and has to find customer 3 through the pointer it was
        // given while id was still 2.
        ++id;
    }
}

TEST_F(Parameters, ANullStaysNullWhenItsRecordIsAdjusted) {
    bind(1, {SQL_C_NUMERIC, SQL_NUMERIC, image(SQL_NUMERIC_STRUCT{1, 0, 1, {7}})}, SQL_NULL_DATA);
    const SQLHDESC apd = stmt.descriptor(SQL_ATTR_APP_PARAM_DESC);
    // In ODBC, setting the scale unbinds the record, so the data pointer has to be set again
    // afterwards. The indicator must survive both steps: the buffer holds a 7, yet a null has to
    // be sent.
    SQLSetDescField(apd, 1, SQL_DESC_SCALE, number(2), 0);
    SQLSetDescField(apd, 1, SQL_DESC_DATA_PTR, buffers.back().first.data(), 0);
    EXPECT_EQ(sent_parameter(run("SELECT ?")), "NUMERIC null");
}

}  // namespace
}  // namespace twbq::test
