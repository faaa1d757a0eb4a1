/*
 * Checks what a client gets when it reads BigQuery-style column types as ODBC C types, by
 * SQLGetData and through bound columns. The fixture's helpers set up a result, execute and fetch
 * it, then fold the return code, the SQLSTATEs and the buffer into one string, which show()
 * renders from raw bytes. Each test is a table of cases compared with such strings, so a value, a
 * warning and an error are checked in the same way. A result must be set with next_result before
 * the execute that returns it.
 */
#include <cstdlib>
#include <cstring>
#include <iomanip>

#include "support/fixtures.h"

namespace twbq::test {
namespace {

// Copies the bytes instead of casting the pointer, because callers read at offsets that need not
// be aligned for T, such as the 64-bit integer at offset 3 of a numeric.
template <class T>
T as(const char* bytes) {
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

/// What the driver wrote for a C type, as text; wide text and binary data in hexadecimal where not
/// ASCII.
std::string show(SQLSMALLINT c_type, const char* data, SQLLEN length) {
    std::ostringstream out;
    // Prints consecutive 16-bit fields with commas between them. This relies on the ODBC date,
    // time and timestamp structs starting with three, three and six such fields without padding.
    const auto fields = [&](int count) {
        for (int i = 0; i < count; ++i) out << (i ? "," : "") << as<SQLUSMALLINT>(data + 2 * i);
    };
    // The width of two is a minimum and holds for one number only, so U+00E9 prints as e9 and
    // U+20AC as 20ac. The hex base and the zero fill stay set on the stream, which is local to one
    // call of show().
    const auto hex = [&](unsigned value) {
        out << std::hex << std::setw(2) << std::setfill('0') << value;
    };
    switch (c_type) {
        // Takes exactly the given number of bytes, so a null character inside the text is kept and
        // no terminator is needed.
        case SQL_C_CHAR: return {data, data + length};
        case SQL_C_BIT:
        case SQL_C_TINYINT:
        // The unary plus promotes the byte to int; without it the stream would print a character,
        // not a number such as 200.
        case SQL_C_UTINYINT: out << +as<std::uint8_t>(data); break;
        case SQL_C_STINYINT: out << +as<std::int8_t>(data); break;
        case SQL_C_SSHORT: out << as<std::int16_t>(data); break;
        case SQL_C_USHORT: out << as<std::uint16_t>(data); break;
        case SQL_C_SLONG: out << as<std::int32_t>(data); break;
        case SQL_C_ULONG: out << as<std::uint32_t>(data); break;
        case SQL_C_SBIGINT: out << as<std::int64_t>(data); break;
        case SQL_C_UBIGINT: out << as<std::uint64_t>(data); break;
        case SQL_C_FLOAT: out << as<float>(data); break;
        case SQL_C_DOUBLE: out << as<double>(data); break;
        case SQL_C_NUMERIC:
            // In the ODBC numeric struct, byte 1 is the scale, byte 2 is the sign with 0 for
            // negative, and the little-endian magnitude starts at byte 3. For 12.75 the bytes fb
            // 04 are 1275 and the scale is 2, which prints as 1275e-2. Only the low 8 of the 16
            // magnitude bytes are shown, so cases need magnitudes that fit in 64 bits.
            out << (data[2] ? "" : "-") << as<std::uint64_t>(data + 3) << "e-" << +data[1];
            break;
        case SQL_C_TYPE_DATE:
        case SQL_C_TYPE_TIME: fields(3); break;
        // The six 16-bit fields fill bytes 0 to 11, and the 32-bit fraction after them counts
        // nanoseconds: .25 of a second prints as 250000000.
        case SQL_C_TYPE_TIMESTAMP: fields(6), out << ',' << as<SQLUINTEGER>(data + 12); break;
        case SQL_C_WCHAR:
            // The length is in bytes, so each step takes one two-byte unit. A character outside
            // the BMP therefore shows as its two surrogates, as in d83dde00.
            for (SQLLEN at = 0; at < length; at += 2) {
                const auto unit = as<char16_t>(data + at);
                // The cast to void gives both branches the same type, since hex returns nothing.
                unit < 0x80 ? void(out << static_cast<char>(unit)) : hex(unit);
            }
            break;
        default:
            // The mask undoes sign extension where char is signed: without it the byte ff would
            // print as ffffffff.
            for (SQLLEN at = 0; at < length; ++at) hex(data[at] & 0xFF);
    }
    return out.str();
}

// The helpers rely on the text that stmt(result) gives: "ok", "no data", or "info " or "error "
// followed by the states. The substr offsets below count on these prefixes: 6 skips "error ", and
// 4 skips "info" but keeps the space before the state.
struct Conversion : Connected {
    /// The value, the state of an error, or the value and the state of a warning.
    std::string get(SQLUSMALLINT column, SQLSMALLINT c_type) {
        char data[128];
        SQLLEN length = 0;
        // The buffer must hold the whole value and its terminator. On a truncation the length
        // would be that of the full value, and show() would be told to read more than was written.
        const SQLRETURN result = SQLGetData(stmt, column, c_type, data, sizeof data, &length);
        const std::string states = stmt(result);
        if (result == SQL_ERROR) return states.substr(6, 5);
        // Must come before show(), because SQL_NULL_DATA is negative and would be taken for a byte
        // count.
        if (length == SQL_NULL_DATA) return "NULL";
        return show(c_type, data, length) + (result == SQL_SUCCESS ? "" : states.substr(4));
    }

    // Leaves the statement on the first row with column 1 unread. The cell carries its own quotes,
    // as in '42', so that null and {'f': []} can be passed as well. A failed ASSERT here leaves
    // only this helper, and the calling test goes on.
    void fetch_cell(const std::string& type, const std::string& cell) {
        next_result(type, {cell});
        ASSERT_EQ(stmt.execute("SELECT 1"), "ok");
        ASSERT_EQ(stmt(SQLFetch(stmt)), "ok");
    }

    /// Column 1 read once into a buffer of `room` characters, or bytes of binary data: the value
    /// and the state of a warning, or the state of an error, after which nothing was written.
    std::string get_in(SQLSMALLINT c_type, SQLLEN room) {
        const SQLLEN unit = c_type == SQL_C_WCHAR ? 2 : 1;
        // The asterisks and the length of -5 are marks: if either has changed after an error, the
        // driver wrote something it should have left alone.
        std::vector<char> data(room * unit, '*');
        SQLLEN length = -5;
        const SQLRETURN result = SQLGetData(stmt, 1, c_type, data.data(), room * unit, &length);
        const std::string states = stmt(result);
        if (result == SQL_ERROR) {
            EXPECT_EQ(length, -5);
            EXPECT_THAT(data, testing::Each('*'));
            return states.substr(6);
        }
        const auto* const units = reinterpret_cast<const char16_t*>(data.data());
        // This is right for binary data, where a cut value reports more bytes than the room: 3
        // bytes of 'abc' in a room of 2 give 2. Text is measured by its terminator instead,
        // because the reported length is that of the whole value and the terminator also takes
        // room.
        auto written = std::min(length, room);
        if (c_type == SQL_C_CHAR) written = static_cast<SQLLEN>(std::strlen(data.data()));
        if (c_type == SQL_C_WCHAR) written = static_cast<SQLLEN>(std::u16string_view(units).size());
        const std::string shown = show(c_type, data.data(), written * unit);
        if (result == SQL_SUCCESS) {
            // The length is in bytes and leaves out the terminator, so the five digits of 12345
            // read as wide text must report 10.
            EXPECT_EQ(length, written * unit);
            return shown;
        }
        EXPECT_GT(length, written * unit);  // The whole length.
        return shown + states.substr(4);
    }

    /// Fetches a rowset of three rows with column 1 bound as text of `room` bytes: the outcome,
    /// then each row's text, after "error " where the row failed and "info " where it warned.
    std::string fetch_rowset(const std::string& type, const std::vector<std::string>& cells,
                             SQLLEN room) {
        // The caller passes three cells, one for each row. The rowset size, the status pointer and
        // the binding stay set on the statement after the return, so the tests do their single-row
        // reads before calling this.
        constexpr std::size_t rows = 3;
        // Starts as zeros, so a row for which nothing was written shows as empty text after "error
        // ".
        std::vector<char> texts(rows * room);
        SQLLEN lengths[rows] = {};
        SQLUSMALLINT statuses[rows] = {};
        SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, number(rows), 0);
        SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, statuses, 0);
        next_result(type, cells);
        EXPECT_EQ(stmt.execute("SELECT 1"), "ok");
        // The buffer length is also the distance between rows: the text of row 2 starts at byte 2
        // * room, which is where the loop below looks for it.
        SQLBindCol(stmt, 1, SQL_C_CHAR, texts.data(), room, lengths);
        // When only some rows fail, SQLFetch warns instead of failing, so the outcome begins with
        // "info". With a room of 4, the cells 7, 12345 and -42 give "info 22003|7|error |-42".
        std::string shown = stmt(SQLFetch(stmt));
        for (std::size_t row = 0; row < rows; ++row) {
            shown += statuses[row] == SQL_ROW_ERROR               ? "|error "
                     : statuses[row] == SQL_ROW_SUCCESS_WITH_INFO ? "|info "
                                                                  : "|";
            shown += lengths[row] == SQL_NULL_DATA ? "NULL" : &texts[row * room];
        }
        return shown;
    }

    /// Reads column 1 to its end through a buffer of `room` bytes: each piece, with the length
    /// reported.
    std::string pieces(SQLSMALLINT c_type, SQLLEN room) {
        // The bytes of each piece taken by a terminator: 2 for wide text, 1 for narrow text, and 0
        // for binary data, where the comparison is false.
        const SQLLEN terminator = c_type == SQL_C_WCHAR ? 2 : c_type == SQL_C_CHAR;
        std::string shown;
        std::vector<char> data(room);
        SQLLEN length = 0;
        // Each call returns the next piece and the length that was left before it: 'héllo' is 6
        // bytes, so a room of 4 gives hé/6 and then llo/3. The loop stops at "no data" or at an
        // error, so a value refused at once gives empty text. The column must not be null, as its
        // negative length would reach show().
        while (SQL_SUCCEEDED(SQLGetData(stmt, 1, c_type, data.data(), room, &length))) {
            shown += show(c_type, data.data(), std::min(length, room - terminator)) + "/" +
                     std::to_string(length) + " ";
        }
        return shown;
    }
};

// Reads each expression as twenty C types and compares every result with one field of its row. For
// 2.5 the bit group expects 22003, while the integer groups expect 2 with the warning 01S07 for
// the lost fraction.
TEST_F(Conversion, EveryColumnTypeAsEveryCType) {
    // Twelve groups hold twenty C types, and each row below has twelve fields in this order. The
    // types of a group must all give the same result. A new C type needs one more copy of the
    // column in the query, and a new group also needs a field in each row.
    const std::vector<SQLSMALLINT> groups[] = {
        {SQL_C_CHAR},
        {SQL_C_WCHAR},
        {SQL_C_BINARY},
        {SQL_C_BIT},
        {SQL_C_TINYINT, SQL_C_STINYINT, SQL_C_UTINYINT},
        {SQL_C_SSHORT, SQL_C_USHORT, SQL_C_SLONG, SQL_C_ULONG, SQL_C_SBIGINT, SQL_C_UBIGINT},
        {SQL_C_FLOAT, SQL_C_DOUBLE},
        {SQL_C_NUMERIC},
        {SQL_C_TYPE_DATE},
        {SQL_C_TYPE_TIME},
        {SQL_C_TYPE_TIMESTAMP},
        {SQL_C_GUID}};
    // One field a group of C types. "=" is the text again, "-" is 07006 and "?" is 22018.
    const std::pair<const char*, const char*> columns[] = {
        {"s", "héllo 😀|he9llo d83dde00|68c3a96c6c6f20f09f9880|?|?|?|?|?|?|?|?|-"},
        {"b", "01abff|-|=|-|-|-|-|-|-|-|-|-"},
        {"i", "42|=|2a00000000000000|22003|=|=|=|42e-0|-|-|-|-"},
        {"f", "2.5|=|0000000000000440|22003|2 01S07|2 01S07|=|25e-1|-|-|-|-"},
        {"ok", "1|=|01|=|=|=|=|-|-|-|-|-"},
        {"n",
         "12.75|=|040201fb040000000000000000000000000000|22003|12 01S07|12 "
         "01S07|=|1275e-2|-|-|-|-"},
        {"CAST(1 AS BIGNUMERIC)",
         "1|=|01000101000000000000000000000000000000|=|=|=|=|1e-0|-|-|-|-"},
        {"d", "2021-06-12|=|e50706000c00|-|-|-|-|-|2021,6,12|-|2021,6,12,0,0,0,0|-"},
        {"t", "08:05:09|=|080005000900|-|-|-|-|-|-|8,5,9|0,0,0,8,5,9,0|-"},
        {"dt",
         "2021-06-12 "
         "08:30:00.123000|=|e50706000c0008001e000000c0d45407|-|-|-|-|-|2021,6,12|8,30,0|2021,6,12,"
         "8,30,0,123000000|-"},
        {"ts",
         "2021-06-12 "
         "00:13:09|=|e50706000c0000000d00090000000000|-|-|-|-|-|2021,6,12|0,13,9|2021,6,12,0,13,9,"
         "0|-"},
        {"g", "POINT(1 2)|=|504f494e542831203229|?|?|?|?|?|?|?|?|-"},
        {"j", R"({"k":1}|=|7b226b223a317d|?|?|?|?|?|?|?|?|-)"},
        {"STRUCT(7 AS x)",
         R"({"f": [{"v": "7"}]}|=|7b2266223a205b7b2276223a202237227d5d7d|?|?|?|?|?|?|?|?|-)"},
        {"[1]", R"([{"v": "1"}]|=|5b7b2276223a202231227d5d|?|?|?|?|?|?|?|?|-)"},
        {"CAST(NULL AS DATE)", "NULL|=|=|=|=|=|=|=|=|=|=|="},
    };
    for (const auto& [expression, table_row] : columns) {
        std::string sql = "SELECT "s + expression + " AS c0";
        // Selects the expression twenty times, c0 to c19, so that each C type reads a column of
        // its own. A value already read to its end from one column would give "no data" the second
        // time.
        for (int copy = 1; copy < 20; ++copy)
            sql += ", "s + expression + " AS c" + std::to_string(copy);
        ASSERT_EQ(stmt.execute(sql + " FROM every_type WHERE id = 1"), "ok") << stmt.message();
        SQLFetch(stmt);
        std::istringstream fields(table_row);
        std::string text, field;
        SQLUSMALLINT column = 0;
        for (const auto& group : groups) {
            ASSERT_TRUE(std::getline(fields, field, '|'));
            // The first field is the value as SQL_C_CHAR. It is kept for the whole row, because
            // "=" in a later field refers back to it.
            if (column == 0) text = field;
            const std::string expected = field == "="   ? text
                                         : field == "-" ? "07006"
                                         : field == "?" ? "22018"
                                                        : field;
            for (const SQLSMALLINT c_type : group) {
                EXPECT_EQ(get(++column, c_type), expected) << expression << " as " << c_type;
            }
        }
    }
}

// Takes values at and just past the limits of each C type. The expected outcome is the exact
// value, a shortened one with 01S07, 22003 when it is out of range, or 22018 when the text does
// not have the form the C type needs.
TEST_F(Conversion, NeverInventsAValue) {
    // Some limits are easy to miss. As a double, 9.223372036854775807E18 rounds up to 2^63, one
    // more than the largest signed 64-bit integer. The numeric struct is held to 38 decimals, so
    // 1.5e-38 becomes 1e-38 with a warning. The null character in the last case must not end the
    // binary value, which stays 610062.
    const std::tuple<const char*, const char*, SQLSMALLINT, const char*> cases[] = {
        {"INTEGER", "-9223372036854775808", SQL_C_SBIGINT, "-9223372036854775808"},
        {"INTEGER", "2147483648", SQL_C_SLONG, "22003"},
        {"INTEGER", "4294967295", SQL_C_ULONG, "4294967295"},
        {"INTEGER", "-1", SQL_C_USHORT, "22003"},
        {"INTEGER", "200", SQL_C_TINYINT, "200"},
        {"STRING", "9223372036854775808", SQL_C_UBIGINT, "22003"},
        {"STRING", " 42.75 ", SQL_C_SLONG, "42 01S07"},
        {"STRING", "1e2", SQL_C_SLONG, "22018"},
        {"STRING", "1,5", SQL_C_DOUBLE, "22018"},
        {"STRING", "", SQL_C_BIT, "22018"},
        {"STRING", "1e999", SQL_C_DOUBLE, "22003"},
        {"FLOAT", "9.223372036854775807E18", SQL_C_SBIGINT, "22003"},
        {"FLOAT", "NaN", SQL_C_SLONG, "22003"},
        {"FLOAT", "-Infinity", SQL_C_FLOAT, "-inf"},
        {"FLOAT", "1.0E39", SQL_C_FLOAT, "22003"},
        {"BIGNUMERIC", "-100000000000000000000000000000000000000", SQL_C_NUMERIC, "22003"},
        {"BIGNUMERIC", "0.000000000000000000000000000000000000015", SQL_C_NUMERIC, "1e-38 01S07"},
        {"STRING", "2021-06-12T08:05:09.25", SQL_C_TYPE_TIMESTAMP, "2021,6,12,8,5,9,250000000"},
        {"STRING", "2021-06-12 08:05:09", SQL_C_TYPE_TIME, "8,5,9"},
        {"STRING", "2021-06-12", SQL_C_TYPE_TIME, "22018"},
        {"STRING", "12.50", SQL_C_TYPE_TIME, "22018"},
        {"STRING", "10:20:30 PM", SQL_C_TYPE_TIME, "22018"},
        {"STRING", "2021-02-30", SQL_C_TYPE_DATE, "22018"},
        {"BYTES", "AA*A", SQL_C_BINARY, "22018"},
        {"STRING", "a\\u0000b", SQL_C_BINARY, "610062"},
    };
    for (const auto& [type, cell, c_type, expected] : cases) {
        fetch_cell(type, "'"s + cell + "'");
        EXPECT_EQ(get(1, c_type), expected) << type << ' ' << cell;
    }
}

// The layout switches to an exponent at 1E15 and below 0.0001, so 1E14 is written out in full and
// 0.00001 becomes 1E-05. Digits beyond 15 appear only where they are needed to read the same
// double back, as in 0.30000000000000004.
TEST_F(Conversion, WritesADoubleWithTheFewestDigitsThatReadBackTheSame) {
    // Laid out as "%.15G" lays out its digits.
    const std::pair<const char*, const char*> cases[] = {
        {"0", "0"},
        {"-0.0", "-0"},
        {"10", "10"},
        {"100", "100"},
        {"1500", "1500"},
        {"1E14", "100000000000000"},
        {"123456789012345.67", "123456789012345.67"},
        {"1E15", "1E+15"},
        {"0.0001", "0.0001"},
        {"0.00001", "1E-05"},
        {"0.00001234", "1.234E-05"},
        {"2.5", "2.5"},
        {"0.1", "0.1"},
        {"12345678901", "12345678901"},
        {"1.0E20", "1E+20"},
        {"0.30000000000000004", "0.30000000000000004"},
        {"123456789012345678", "1.2345678901234568E+17"},
        {"-1.7976931348623157E308", "-1.7976931348623157E+308"},
        {"5e-324", "5E-324"},
    };
    std::vector<std::string> cells;
    for (const auto& [cell, expected] : cases) cells.push_back("'"s + cell + "'");
    for (const SQLSMALLINT c_type : {SQL_C_CHAR, SQL_C_WCHAR}) {
        // Bound columns and SQLGetData must produce the same text, so both go through the whole
        // list. Each pass needs a new result, because the one before has been fetched.
        for (const bool bound : {false, true}) {
            next_result("FLOAT", cells);
            ASSERT_EQ(stmt.execute("SELECT 1"), "ok");
            char data[128];
            SQLLEN length = 0;
            if (bound) SQLBindCol(stmt, 1, c_type, data, sizeof data, &length);
            for (const auto& [cell, expected] : cases) {
                ASSERT_EQ(stmt(SQLFetch(stmt)), "ok");
                const std::string text = bound ? show(c_type, data, length) : get(1, c_type);
                EXPECT_EQ(text, expected) << cell << " as " << c_type << (bound ? ", bound" : "");
                // Parsing both texts must give the same double. As 0 and -0 compare equal here,
                // the sign of -0.0 is checked only by the text comparison above.
                EXPECT_EQ(std::strtod(text.c_str(), nullptr), std::strtod(cell, nullptr)) << cell;
            }
            // The binding points at data and length, which end with this pass of the loop, so it
            // has to be removed before the next fetch.
            SQLFreeStmt(stmt, SQL_UNBIND);
        }
    }
}

// A room of 5 leaves four characters, so 1234.5678 becomes 1234 without its point, and 12345 is
// refused. With a room of 6, 1.5E20 rounds to 2E+20, which needs five characters. 1.78E308 in a
// room of 9 is cut to 1.7E+308, because 1.8E+308 is beyond the largest double.
TEST_F(Conversion, NeverCutsANumberIntoAnother) {
    // Where the digits before the point do not fit, nothing does; else the fraction is cut, or the
    // digits before an exponent rounded. The terminator counts.
    const std::tuple<const char*, const char*, SQLLEN, const char*> cases[] = {
        {"INTEGER", "12345", 6, "12345"},
        {"INTEGER", "12345", 5, "22003"},
        {"INTEGER", "-12345", 6, "22003"},
        {"NUMERIC", "1234.5678", 7, "1234.5 01004"},
        {"NUMERIC", "1234.5678", 5, "1234 01004"},
        {"NUMERIC", "123456.5", 5, "22003"},
        {"BIGNUMERIC", "123456789012345678901234567890.5", 31,
         "123456789012345678901234567890 01004"},
        {"BIGNUMERIC", "123456789012345678901234567890.5", 30, "22003"},
        {"FLOAT", "1234.5678", 7, "1234.5 01004"},
        {"FLOAT", "-1.7976931348623157E308", 16, "-1.7976931E+308 01004"},
        {"FLOAT", "1.5E20", 6, "2E+20 01004"},
        {"FLOAT", "1.0E20", 5, "22003"},
        // Rounded up, these would read as infinity.
        {"FLOAT", "1.7976931348623157E308", 12, "1.7976E+308 01004"},
        {"FLOAT", "1.78E308", 9, "1.7E+308 01004"},
        {"FLOAT", "-1.7976931348623157E308", 8, "-1E+308 01004"},
        {"FLOAT", "-1.7976931348623157E308", 7, "22003"},
    };
    for (const auto& [type, cell, room, expected] : cases) {
        for (const SQLSMALLINT c_type : {SQL_C_CHAR, SQL_C_WCHAR}) {
            // Fetched again for each C type, because the read before may have used up the value.
            fetch_cell(type, "'"s + cell + "'");
            EXPECT_EQ(get_in(c_type, room), expected)
                << type << ' ' << cell << " in " << room << " as " << c_type;
        }
    }

    // In a rowset, only the row that does not fit fails, and nothing is written for it.
    EXPECT_EQ(fetch_rowset("INTEGER", {"'7'", "'12345'", "'-42'"}, 4), "info 22003|7|error |-42");
}

// A cut that would end on the decimal point drops the point too: a DATETIME in a room of 21 has
// space for 20 characters but gives the 19 up to the seconds. Without the settings, the fractions
// of TIME and TIMESTAMP are not part of the text, so leaving them out brings no 01004; with the
// settings it does.
TEST_F(Conversion, NeverCutsADateOrATruthIntoAnother) {
    // A date and the seconds of a time fit whole or not at all; only the fraction of a second is
    // cut. Rooms are in characters and count the terminator.
    const std::tuple<const char*, const char*, const char*, SQLLEN, const char*> cases[] = {
        {"", "DATE", "'2024-01-05'", 11, "2024-01-05"},
        {"", "DATE", "'2024-01-05'", 10, "22003"},
        {"", "TIME", "'08:05:09.250'", 9, "08:05:09"},
        {"", "TIME", "'08:05:09.250'", 8, "22003"},
        {"", "TIMESTAMP", "'1.6999999995E9'", 20, "2023-11-14 22:13:19"},
        {"", "TIMESTAMP", "'1.6999999995E9'", 19, "22003"},
        {"", "TIMESTAMP", "'1.6999999995E9'", 12, "22003"},
        {"", "DATETIME", "'2021-06-12T08:30:00.123'", 27, "2021-06-12 08:30:00.123000"},
        {"", "DATETIME", "'2021-06-12T08:30:00.123'", 24, "2021-06-12 08:30:00.123 01004"},
        {"", "DATETIME", "'2021-06-12T08:30:00.123'", 21, "2021-06-12 08:30:00 01004"},
        {"", "DATETIME", "'2021-06-12T08:30:00.123'", 20, "2021-06-12 08:30:00 01004"},
        {"", "DATETIME", "'2021-06-12T08:30:00.123'", 19, "22003"},
        {"", "BOOL", "'true'", 2, "1"},
        {"", "BOOL", "'false'", 1, "22003"},
        {"HPTimestamp=1;TimeAsTimestamp=1", "TIMESTAMP", "'1623456789500000'", 22,
         "2021-06-12 00:13:09.5 01004"},
        {"HPTimestamp=1;TimeAsTimestamp=1", "TIMESTAMP", "'1623456789500000'", 19, "22003"},
        {"HPTimestamp=1;TimeAsTimestamp=1", "TIME", "'08:05:09.250'", 11, "08:05:09.2 01004"},
        {"HPTimestamp=1;TimeAsTimestamp=1", "TIME", "'08:05:09.250'", 10, "08:05:09 01004"},
        {"HPTimestamp=1;TimeAsTimestamp=1", "TIME", "'08:05:09.250'", 8, "22003"},
    };
    std::string settings;
    for (const auto& [keys, type, cell, room, expected] : cases) {
        // Reconnects only when the keys differ from those of the case before, so cases with the
        // same keys are best kept together. The rowsets after the loop run under the last
        // settings.
        if (keys != settings) reconnect(settings = keys);
        for (const SQLSMALLINT c_type : {SQL_C_CHAR, SQL_C_WCHAR}) {
            fetch_cell(type, cell);
            EXPECT_EQ(get_in(c_type, room), expected)
                << keys << ' ' << type << ' ' << cell << " in " << room << " as " << c_type;
        }
    }

    // In a rowset, the rows that do not fit fail and the others are read.
    EXPECT_EQ(fetch_rowset("DATE", {"'2024-01-05'", "null", "'2024-01-06'"}, 10),
              "info 22003 22003|error |NULL|error ");
    // Nineteen characters fit here. The first row loses its .5 and warns, while the last has no
    // fraction to lose and succeeds. Only one state is therefore reported.
    EXPECT_EQ(
        fetch_rowset("DATETIME", {"'2021-06-12T08:30:00.5'", "null", "'2021-06-12T08:30'"}, 20),
        "info 01004|info 2021-06-12 08:30:00|NULL|2021-06-12 08:30:00");
}

// The images take 8 bytes for INTEGER and FLOAT, 6 for DATE and 1 for BOOL. An integer in 7 bytes
// is refused instead of losing its last byte, which would read as a different number.
TEST_F(Conversion, NeverCutsTheImageOfAValue) {
    // As binary data, a value of a fixed size fits whole or not at all; text is cut as text.
    const std::tuple<const char*, const char*, SQLLEN, const char*> cases[] = {
        {"INTEGER", "'42'", 8, "2a00000000000000"},
        {"INTEGER", "'42'", 7, "22003"},
        {"FLOAT", "'2.5'", 4, "22003"},
        {"DATE", "'2024-01-05'", 5, "22003"},
        {"BOOL", "'true'", 1, "01"},
        {"STRING", "'abc'", 2, "6162 01004"},
    };
    for (const auto& [type, cell, room, expected] : cases) {
        fetch_cell(type, cell);
        EXPECT_EQ(get_in(SQL_C_BINARY, room), expected) << type << ' ' << cell << " in " << room;
    }
}

// Rooms are in bytes and include a terminator for text. 'Aav/AAE=' is the base64 of 01 ab ff 00
// 01, so a room of 2 gives pieces of 2, 2 and 1 bytes. Wide text may be split between two
// surrogates, and an empty string is still returned once, with length 0, before "no data".
TEST_F(Conversion, ReturnsLongValuesInPieces) {
    const std::tuple<const char*, const char*, SQLSMALLINT, SQLLEN, const char*> cases[] = {
        {"STRING", "'héllo'", SQL_C_CHAR, 4, "hé/6 llo/3 "},
        {"STRING", "'a😀b'", SQL_C_WCHAR, 6, "ad83d/8 de00b/4 "},
        {"STRING", "''", SQL_C_WCHAR, 2, "/0 "},
        {"BYTES", "'Aav/AAE='", SQL_C_BINARY, 2, "01ab/5 ff00/3 01/1 "},
        {"BYTES", "'Aav/'", SQL_C_CHAR, 5, "01ab/6 ff/2 "},
        {"RECORD", "{'f': []}", SQL_C_CHAR, 6, R"({"f":/9  []}/4 )"},
        // Nothing: a number or a date is never cut.
        {"INTEGER", "'12345'", SQL_C_CHAR, 4, ""},
        {"DATE", "'2024-01-05'", SQL_C_CHAR, 4, ""},
    };
    for (const auto& [type, cell, c_type, room, expected] : cases) {
        fetch_cell(type, cell);
        EXPECT_EQ(pieces(c_type, room), expected);
    }
}

// For text, a zero-length buffer reports 6 bytes for the three wide characters of 123 and leaves
// the value unread, so the read that follows still gets all of it.
TEST_F(Conversion, AZeroLengthOnlyAsksForTheLength) {
    SQLLEN length = 0;
    SQLINTEGER value = 0;
    for (const char* type : {"STRING", "INTEGER"}) {
        fetch_cell(type, "'123'");
        EXPECT_EQ(stmt(SQLGetData(stmt, 1, SQL_C_WCHAR, &value, 0, &length)), "ok");
        EXPECT_EQ(length, 6);
        EXPECT_EQ(get(1, SQL_C_CHAR), "123");
    }
    fetch_cell("FLOAT", "'1.5'");
    // A C type of fixed size ignores the buffer length, so this is a real conversion: 1.5 loses
    // its fraction and warns.
    EXPECT_EQ(stmt(SQLGetData(stmt, 1, SQL_C_SLONG, &value, 0, &length)), "info 01S07");
    fetch_cell("STRING", "null");
    // Without a length pointer there is nowhere to report the null, which gives 22002.
    EXPECT_EQ(stmt(SQLGetData(stmt, 1, SQL_C_CHAR, &value, 0, nullptr)), "info 22002");
}

TEST_F(Conversion, SettingsChangeHowColumnsRead) {
    // MaxStringLen=4 counts UTF-16 units. In 'éé€😀x' the first three characters take 3 units and
    // the emoji would make 5, so it is dropped whole and the text ends at €. In 'ab😀c' the emoji
    // fills units 3 and 4 and is kept.
    reconnect("MaxStringLen=4;TimeAsTimestamp=1;BNAsVarchar=1");
    // Both forms keep as many characters, of which one outside the BMP counts two.
    const std::tuple<const char*, SQLSMALLINT, SQLLEN, const char*> capped[] = {
        {"'éé€😀x'", SQL_C_WCHAR, 6, "e9e9/6 20ac/2 "},
        {"'éé€😀x'", SQL_C_CHAR, 5, "éé/7 €/3 "},
        {"'東京大阪市'", SQL_C_CHAR, 32, "東京大阪/12 "},
        {"'東京大阪市'", SQL_C_WCHAR, 32, "67714eac5927962a/8 "},
        {"'ab😀c'", SQL_C_CHAR, 32, "ab😀/6 "},
        {"'ab😀c'", SQL_C_WCHAR, 32, "abd83dde00/8 "},
        {"'abc😀'", SQL_C_CHAR, 32, "abc/3 "},
    };
    for (const auto& [cell, c_type, room, expected] : capped) {
        fetch_cell("STRING", cell);
        EXPECT_EQ(pieces(c_type, room), expected) << cell << " as " << c_type;
    }
    // The same row gives 08:05:09 for t without the settings; with TimeAsTimestamp its fraction is
    // part of the text.
    EXPECT_EQ(stmt.query("SELECT n, CAST(123456 AS BIGNUMERIC), t FROM every_type WHERE id = 1"),
              "12.75|123456|08:05:09.250000");
    // Without the setting, a time read as a timestamp has the date 0,0,0. Here it gets a real
    // date, which is matched only by its shape because the test does not fix it.
    fetch_cell("TIME", "'08:05:09'");
    EXPECT_THAT(get(1, SQL_C_TYPE_TIMESTAMP),
                testing::MatchesRegex("2[0-9]{3},[0-9]+,[0-9]+,8,5,9,0"));
}

}  // namespace
}  // namespace twbq::test
