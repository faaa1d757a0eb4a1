// An input is a line of switches, then either reply documents, one page a line, or the text of one
// cell. That text is tried under every column type, which mutating a document would seldom do.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "harness.h"
#include "query/bq_number.h"
#include "query/results/bq_cell.h"
#include "query/results/bq_data.h"
#include "runtime/bq_table.h"
#include "runtime/bq_type_rules.h"
#include "service/bq_replies.h"

namespace twbq {
namespace {

constexpr const char* column_types[] = {"STRING",   "BYTES",   "INTEGER",    "INT",   "SMALLINT",
                                        "FLOAT",    "BOOLEAN", "TIMESTAMP",  "DATE",  "TIME",
                                        "DATETIME", "NUMERIC", "BIGNUMERIC", "RECORD"};

constexpr SQLLEN other_fixed_types[] = {
    SQL_C_DOUBLE, SQL_C_FLOAT,     SQL_C_NUMERIC,   SQL_C_GUID,           SQL_C_DATE,
    SQL_C_TIME,   SQL_C_TIMESTAMP, SQL_C_TYPE_DATE, SQL_C_TYPE_TIMESTAMP, SQL_C_TYPE_TIME};

struct cell_place {
    bq_statement& statement;
    int column;
    bq_field& record;
};

struct piece {
    SQLRETURN result;
    SQLLEN length;
    std::vector<char> buffer;  ///< Of exactly the size offered, so that ASan guards its end.
};

piece read_next(const cell_place& cell, SQLLEN c_type, std::size_t room) {
    piece got{SQL_ERROR, SQL_NO_TOTAL, std::vector<char>(room, '*')};
    got.result = bq_get_data(cell.statement, cell.column, c_type, {got.buffer.data(), &got.length},
                             static_cast<SQLLEN>(room));
    const bool has_news = got.result == SQL_ERROR || got.result == SQL_SUCCESS_WITH_INFO;
    REQUIRE(take_records(cell.statement) == has_news);
    return got;
}

piece read_first(const cell_place& cell, SQLLEN c_type, std::size_t room) {
    cell.record.progress = {};
    return read_next(cell, c_type, room);
}

constexpr std::size_t terminator_size(SQLLEN c_type) {
    return c_type == SQL_C_WCHAR ? 2 : c_type == SQL_C_CHAR;
}

/// Asks for the length, and reads into a buffer that has just that room.
std::optional<std::string> read_whole(const cell_place& cell, SQLLEN c_type) {
    const piece probe = read_first(cell, c_type, 0);
    if (probe.result == SQL_ERROR) return std::nullopt;
    const auto size = static_cast<std::size_t>(probe.length);
    const piece got = read_first(cell, c_type, size + terminator_size(c_type));
    if (got.result == SQL_ERROR) return std::nullopt;
    REQUIRE(got.length == probe.length);
    for (std::size_t at = size; at < got.buffer.size(); ++at) REQUIRE(got.buffer[at] == 0);
    REQUIRE(read_next(cell, c_type, 8).result == SQL_NO_DATA);
    return std::string(got.buffer.data(), size);
}

std::optional<std::string> read_in_pieces(const cell_place& cell, SQLLEN c_type, std::size_t step) {
    std::string joined;
    const std::size_t room = step + terminator_size(c_type);
    for (piece got = read_first(cell, c_type, room); got.result != SQL_NO_DATA;
         got = read_next(cell, c_type, room)) {
        if (got.result == SQL_ERROR) return std::nullopt;
        const auto left = static_cast<std::size_t>(got.length);
        REQUIRE((got.result == SQL_SUCCESS) == (left <= step));
        joined.append(got.buffer.data(), std::min(left, step));
    }
    return joined;
}

std::string wide_image(std::string_view narrow) {
    const std::u16string units = to_utf16(narrow);
    return {reinterpret_cast<const char*>(units.data()), 2 * units.size()};
}

bool is_number_type(SQLLEN type) {
    return is_one_of(type, {SQL_BIGINT, SQL_INTEGER, SQL_SMALLINT, SQL_NUMERIC, SQL_DOUBLE});
}

/// Types whose text is shown whole or not at all, but for the fraction of its seconds.
bool is_dated_type(SQLLEN type) {
    return is_one_of(type, {SQL_TYPE_DATE, SQL_TYPE_TIME, SQL_TYPE_TIMESTAMP, SQL_BIT});
}

/// Where a number without an exponent is cut, only zeros and its point go before the room ends.
void check_cut_fraction(std::string_view whole, std::string_view kept, std::size_t room) {
    if (kept == "0") return;  // What is left of a number with no digit before its point.
    REQUIRE(whole.starts_with(kept) && !kept.ends_with('.'));
    REQUIRE(whole.substr(kept.size(), room - kept.size()).find_first_not_of("0.") ==
            std::string_view::npos);
    REQUIRE(kept.size() >= std::min(whole.find('.'), whole.size()));
}

/// Where one with an exponent, in either case, is rounded, it is within half a unit of the last
/// digit it keeps. It is cut toward zero instead only where rounding up would read as an infinite
/// double.
void check_rounded(std::string_view whole, std::string_view kept) {
    const std::size_t e = kept.find_first_of("eE");
    REQUIRE(e != kept.npos);
    const long double value = std::strtold(std::string(whole).c_str(), nullptr);
    if (!std::isfinite(value)) return;
    const auto digits = static_cast<long>(std::count_if(kept.begin(), kept.begin() + e, is_digit));
    const long exponent = std::strtol(std::string(kept.substr(e + 1)).c_str(), nullptr, 10);
    const long double unit = std::pow(10.0L, exponent - digits + 1);
    const long double shown = std::strtold(std::string(kept).c_str(), nullptr);
    if (std::isfinite(std::strtod(std::string(whole).c_str(), nullptr))) {
        REQUIRE(std::isfinite(std::strtod(std::string(kept).c_str(), nullptr)));
    }
    // Neither text reads exactly as a long double: a tie of many digits may seem a little off.
    const long double slack =
        unit * 1e-12L + std::fabs(value) * 4 * std::numeric_limits<long double>::epsilon();
    const long double off = std::fabs(shown - value);
    if (off <= unit / 2 + slack) return;
    REQUIRE(std::fabs(shown) < std::fabs(value) && off < unit + slack);
    REQUIRE(std::fabs(shown) + unit > std::numeric_limits<double>::max());
}

/// A value read into less room than it takes is never another value: both forms keep the same
/// characters of it, or give nothing at all where not even its digits before the point fit. A
/// date or a time keeps all but the end of the fraction of its seconds.
void check_short_values(const cell_place& cell, std::string_view whole) {
    const bool dated = is_dated_type(cell.record.mapped_type);
    const auto number = scan_decimal(whole);
    // A NUMERIC column that holds another text.
    if (!dated && (!number || !number->rest.empty())) return;
    const std::size_t e = dated ? whole.npos : whole.find_first_of("eE");
    // A zero with an exponent may be shown as a plain 0, which is the same value.
    const bool zero =
        e != whole.npos &&
        (std::string(number->whole) + std::string(number->fraction)).find_first_not_of('0') ==
            std::string::npos;
    const std::size_t least = zero              ? 1
                              : e == whole.npos ? std::min(whole.find('.'), whole.size())
                                                : number->negative + 1 + whole.size() - e;
    // Only a digit before the point is sure to leave the exponent as it is.
    const bool normalized = e == whole.npos || cell.record.mapped_type == SQL_DOUBLE;
    // A long NUMERIC takes no new path beyond its first rooms and its last.
    const auto next_room = [&](std::size_t room) {
        return room < 40 || room + 1 == whole.size() ? room + 1 : whole.size() - 1;
    };
    for (std::size_t room = 0; room < whole.size(); room = next_room(room)) {
        const piece narrow = read_first(cell, SQL_C_CHAR, room + 1);
        const piece wide = read_first(cell, SQL_C_WCHAR, 2 * (room + 1));
        REQUIRE(narrow.result == wide.result);
        if (room < least) REQUIRE(narrow.result == SQL_ERROR);
        if (room > least && normalized) REQUIRE(narrow.result == SQL_SUCCESS_WITH_INFO);
        if (narrow.result == SQL_ERROR) continue;
        REQUIRE(narrow.length == static_cast<SQLLEN>(whole.size()) &&
                wide.length == 2 * narrow.length);
        const std::string kept(narrow.buffer.data());
        REQUIRE(kept.size() <= room);
        REQUIRE(std::string_view(wide.buffer.data(), 2 * kept.size()) == wide_image(kept));
        if (dated) {
            const std::string_view cut = whole.substr(0, room);
            REQUIRE(kept == cut || (kept.size() == least && cut == kept + '.'));
        } else if (e == whole.npos) {
            check_cut_fraction(whole, kept, room);
        } else if (!zero || kept != "0") {
            check_rounded(whole, kept);
        }
    }
}

void check_texts(const cell_place& cell, std::size_t size) {
    const SQLLEN type = cell.record.mapped_type;
    const bool has_pieces = is_character_type(type) || is_binary_type(type);
    const std::size_t step = 2 * (1 + size % 3 + size / 16);
    std::vector<std::optional<std::string>> wholes;
    for (const SQLLEN c_type : {SQL_C_CHAR, SQL_C_WCHAR, SQL_C_BINARY}) {
        wholes.push_back(read_whole(cell, c_type));
        if (has_pieces) REQUIRE(read_in_pieces(cell, c_type, step) == wholes.back());
    }
    const auto &narrow = wholes[0], &wide = wholes[1], &bytes = wholes[2];
    if (is_binary_type(type)) {
        REQUIRE(narrow ? bytes && narrow->size() == 2 * bytes->size() : !bytes);
    } else if (narrow) {
        // Both forms keep the same characters, however "MaxStringLen" cuts them.
        REQUIRE(wide && *wide == wide_image(*narrow));
        if (is_number_type(type) || is_dated_type(type)) check_short_values(cell, *narrow);
    }

    // An application may change the C type between pieces, and offer any room at all.
    cell.record.progress = {};
    for (std::size_t i = size; i < size + 6; ++i) {
        constexpr SQLLEN c_types[] = {SQL_C_CHAR, SQL_C_WCHAR, SQL_C_BINARY, SQL_C_WCHAR};
        read_next(cell, c_types[i % 4], 1 + i % 7);
    }
}

template <class T>
std::optional<T> read_exactly(const cell_place& cell, SQLLEN c_type) {
    const piece got = read_first(cell, c_type, sizeof(T));
    if (got.result != SQL_SUCCESS) return std::nullopt;
    return load<T>(got.buffer.data());
}

/// An integer that fits the type is read as itself, and one that does not never wraps.
template <class T>
void check_integer(const cell_place& cell, SQLLEN c_type, std::optional<std::int64_t> widest) {
    const auto value = read_exactly<T>(cell, c_type);
    if (!widest) return;
    const bool fits = std::in_range<T>(*widest) && (c_type != SQL_C_BIT || *widest <= 1);
    REQUIRE(fits ? value && std::cmp_equal(*value, *widest) : !value);
}

/// The fewest significant digits that read back as the same double, laid out as "%.15G" lays
/// them out, as printf writes them.
std::string expected_real_text(double value) {
    char text[40];
    int digits = 1;
    for (; digits < 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*E", digits - 1, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    std::snprintf(text, sizeof text, "%.*E", digits - 1, value);
    const int exponent = std::atoi(std::strchr(text, 'E') + 1);
    if (exponent >= -4 && exponent < 15) {
        std::snprintf(text, sizeof text, "%.*f", std::max(digits - 1 - exponent, 0), value);
    }
    return text;
}

/// The text of a double reads back as the very same double.
void check_real_text(const cell_place& cell) {
    const auto text = read_whole(cell, SQL_C_CHAR);
    const auto value = read_exactly<double>(cell, SQL_C_DOUBLE);
    REQUIRE(text.has_value() == value.has_value());
    if (!value) return;
    const double again = std::strtod(text->c_str(), nullptr);
    REQUIRE(std::isnan(*value) ? std::isnan(again)
                               : again == *value && std::signbit(again) == std::signbit(*value));
    REQUIRE(!std::isfinite(*value) || *text == expected_real_text(*value));
}

void check_scalars(const cell_place& cell) {
    if (cell.record.mapped_type == SQL_DOUBLE) check_real_text(cell);
    const auto widest = read_exactly<std::int64_t>(cell, SQL_C_SBIGINT);
    check_integer<std::uint64_t>(cell, SQL_C_UBIGINT, widest);
    check_integer<std::uint32_t>(cell, SQL_C_ULONG, widest);
    check_integer<std::uint16_t>(cell, SQL_C_USHORT, widest);
    check_integer<std::int8_t>(cell, SQL_C_STINYINT, widest);
    for (const SQLLEN c_type : {SQL_C_LONG, SQL_C_SLONG}) {
        check_integer<std::int32_t>(cell, c_type, widest);
    }
    for (const SQLLEN c_type : {SQL_C_SHORT, SQL_C_SSHORT}) {
        check_integer<std::int16_t>(cell, c_type, widest);
    }
    for (const SQLLEN c_type : {SQL_C_TINYINT, SQL_C_UTINYINT, SQL_C_BIT}) {
        check_integer<std::uint8_t>(cell, c_type, widest);
    }
    for (const SQLLEN c_type : other_fixed_types) {
        const SQLLEN size = c_type_size(odbc3_type(c_type));
        const piece got = read_first(cell, c_type, static_cast<std::size_t>(size));
        REQUIRE(got.result == SQL_ERROR || got.length == size);
    }
    read_first(cell, SQL_C_DEFAULT, sizeof(SQL_TIMESTAMP_STRUCT));
}

void check_page(bq_statement& statement) {
    // Further cells would cost time and take no new path.
    int cells_left = std::size(column_types) + 2;
    while (step_within_page(statement.page)) {
        for (int column = 1; column <= get_field_count(statement.ird); ++column) {
            if (cells_left-- == 0) return;
            const cell_place cell{statement, column, *find_record(statement.ird, column)};
            cell.record.progress = {};
            if (const auto text = extract_sval(statement, column, cell.record)) {
                check_texts(cell, text->size());
                check_scalars(cell);
            } else {
                REQUIRE(read_first(cell, SQL_C_CHAR, 1).length == SQL_NULL_DATA);
            }
        }
    }
}

std::string reply_with_cell(std::string_view text) {
    std::string value, fields, cells;
    dump_json(make_json_string(text).get(), value);
    for (const std::string type : column_types) {
        const std::string comma = fields.empty() ? "" : ",";
        fields += comma + R"({"type":")" + type + R"("})";
        cells += comma + R"({"v":)" + value + "}";
    }
    return R"({"jobComplete":true,"schema":{"fields":[)" + fields + R"(]},"rows":[{"f":[)" + cells +
           "]}]}";
}

void check_replies(bq_statement& statement, std::string_view lines) {
    const auto next_reply = [&] {
        const auto [line, rest] = split_once(lines, '\n');
        lines = rest;
        return parse_json_object(line);
    };
    json_ptr reply = next_reply();
    if (!reply) return;

    // A dry run describes the columns that an execution has.
    bq_statement dry_run(statement.connection);
    const SQLRETURN described = bq_extract_desc(dry_run, json_ptr(json_incref(reply.get())));
    SQLRETURN result = bq_extract_rs(statement, std::move(reply));
    REQUIRE(result == described && get_field_count(statement.ird) == get_field_count(dry_run.ird));
    for (;;) {
        REQUIRE(take_records(statement) == (result == SQL_ERROR));
        if (result != SQL_SUCCESS) return;
        check_page(statement);
        if (!statement.page.page_token || !(reply = next_reply())) return;
        result = bq_extract_next_rs(statement, std::move(reply));
    }
}

}  // namespace

void fuzz(handles& held, std::string_view input) {
    take_switches(held, input);
    if (input.starts_with('{')) return check_replies(held.statement, input);
    check_replies(held.statement, reply_with_cell(input));
    REQUIRE(held.statement.page.current_row == 1);
}

}  // namespace twbq
