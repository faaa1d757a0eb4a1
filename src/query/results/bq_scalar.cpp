/*
 * Turns the text of a cell into a fixed-size C value. to_scalar picks a getter by C type; the
 * getter refuses column groups it cannot convert, has the text read by one of the shared readers,
 * checks the range and leaves the bytes in a scalar_image. Errors and warnings are posted on the
 * way, and the return code tells which it was. An image may be filled even after an error, so it
 * counts only when the result is not SQL_ERROR.
 */
#include "query/results/bq_scalar.h"

#include <cmath>

#include "query/bq_numeric.h"
#include "query/results/bq_cell_time.h"
#include "runtime/bq_conn.h"
#include "runtime/bq_table.h"

namespace twbq {
namespace {

using enum column_group;

template <class T>
void set_image(scalar_image& image, const T& value) {
    static_assert(sizeof value <= sizeof image.bytes);
    // The size is set along with the bytes, so a getter may replace an earlier image by a smaller
    // one, as bq_get_float does with the double it starts from.
    std::memcpy(image.bytes, &value, image.size = sizeof value);
}

// Text counts as a number here because a string may hold one; whether it does shows only when it
// is read.
bool is_number(const conversion& cell) {
    return is_one_of(cell.group, {text, decimal, integer, real, boolean});
}

bool is_true(const conversion& cell) {
    // The comparison is exact: any other text, "TRUE" included, is false.
    return cell.text == "true" || cell.text == "1";
}

// Both ends belong to the range.
struct integer_range {
    std::int64_t lowest, highest;
};

/// The error for a text that the number scan refused: NaN and the infinities are numbers, though
/// they fit nothing.
SQLRETURN refuse_text(const conversion& cell) {
    double value = 0;
    // "NaN" reads as a double but is not finite, so it is out of range; "abc" does not read at all
    // and is an invalid character.
    const bool special = read_real(cell.text, value) == number_status::ok && !std::isfinite(value);
    return column_error(cell, special ? sqlstate::out_of_range : sqlstate::invalid_character);
}

// Works on the digits and not on a double, which would lose the exact value of integers beyond
// 2^53. The whole part alone is held against the range: "32767.9" becomes 32767 for a short, with
// a warning.
SQLRETURN integer_from_digits(const conversion& cell, integer_range range, std::int64_t& value) {
    const auto number = scan_for_number(cell.text);
    if (!number) return refuse_text(cell);
    const SQLRETURN result =
        number->fraction.empty() ? SQL_SUCCESS : column_warning(cell, sqlstate::fraction_truncated);
    const auto whole = to_integer(*number);
    if (!whole || whole->value < range.lowest || whole->value > range.highest) {
        return column_error(cell, sqlstate::out_of_range);
    }
    value = whole->value;
    return result;
}

SQLRETURN integer_from_real(const conversion& cell, integer_range range, std::int64_t& value) {
    double number = 0;
    if (read_double(cell, number) == SQL_ERROR) return SQL_ERROR;
    // The highest 64-bit integer rounds up to 2^63 as a double, which is itself out of range.
    if (!(number >= static_cast<double>(range.lowest) &&
          number <= static_cast<double>(range.highest) && number < 0x1p63)) {
        // The condition above is negated so that NaN, which fails every comparison, ends up here
        // too.
        return column_error(cell, sqlstate::out_of_range);
    }
    // The value is known to be in range, without which this cast would be undefined. It cuts
    // toward zero: 2.9 becomes 2, and comparing it with the original shows the lost fraction.
    value = static_cast<std::int64_t>(number);
    if (static_cast<double>(value) == number) return SQL_SUCCESS;
    return column_warning(cell, sqlstate::fraction_truncated);
}

/// An unsigned 64-bit integer ends where the service's own integers do.
template <class T>
constexpr std::int64_t highest_of = std::min<std::uint64_t>(std::numeric_limits<T>::max(),
                                                            INT64_MAX);

// `Highest` is separate from `T` so that a bit can be a byte that ends at 1.
template <class T, std::int64_t Highest = highest_of<T>>
SQLRETURN bq_get_integer(const conversion& cell, const char* name, scalar_image& image) {
    if (!is_number(cell)) return wrong_type(cell, name);
    const integer_range range{std::numeric_limits<T>::min(), Highest};
    std::int64_t value = 0;
    SQLRETURN result = SQL_SUCCESS;
    if (cell.group == boolean) {
        // 0 and 1 fit each of the target types, so no range check is needed.
        value = is_true(cell);
    } else if (cell.group == real || (sizeof(T) == 1 && cell.group != integer)) {
        // One-byte targets read decimals and text as doubles, so that the fraction counts in the
        // range check. For a bit, "1.5" is above 1 and refused, where its whole part alone would
        // have passed; "0.5" gives 0 with a warning.
        result = integer_from_real(cell, range, value);
    } else {
        result = integer_from_digits(cell, range, value);
    }
    set_image(image, static_cast<T>(value));
    return result;
}

SQLRETURN bq_get_double(const conversion& cell, const char* name, scalar_image& image) {
    if (!is_number(cell)) return wrong_type(cell, name);
    double value = 0;
    const SQLRETURN result = read_double(cell, value);
    set_image(image, value);
    return result;
}

// Lets bq_get_double check the group and read the text, then narrows its image.
SQLRETURN bq_get_float(const conversion& cell, const char* name, scalar_image& image) {
    if (bq_get_double(cell, name, image) == SQL_ERROR) return SQL_ERROR;
    const auto value = load<double>(image.bytes);
    const auto rounded = static_cast<float>(value);
    // 1e39 is finite as a double but not as a float, so it is refused. A value that was infinite
    // already passes as it is.
    if (std::isinf(rounded) && !std::isinf(value))
        return column_error(cell, sqlstate::out_of_range);
    set_image(image, rounded);
    // A tiny value such as 1e-50 becomes 0 and is worth a warning; ordinary rounding, as of 0.1,
    // is not reported.
    if (rounded == 0 && value != 0) return column_warning(cell, sqlstate::fraction_truncated);
    return SQL_SUCCESS;
}

SQLRETURN bq_get_numeric(const conversion& cell, const char* name, scalar_image& image) {
    // Unlike the integers and floating-point types, this one does not take a boolean.
    if (!is_number(cell) || cell.group == boolean) return wrong_type(cell, name);
    const auto number = scan_for_number(cell.text);
    if (!number) return refuse_text(cell);
    SQL_NUMERIC_STRUCT numeric{};
    const numeric_fit fit = string_to_numeric(*number, numeric);
    if (fit == numeric_fit::too_large) return column_error(cell, sqlstate::out_of_range);
    set_image(image, numeric);
    if (fit == numeric_fit::exact) return SQL_SUCCESS;
    return column_warning(cell, sqlstate::fraction_truncated);
}

// The fields are narrowed without a check, so the caller must pass values that fit the ODBC
// struct.
SQL_TIMESTAMP_STRUCT to_struct(const bq_date_time& value) {
    const auto small = [](std::int64_t field) { return static_cast<SQLUSMALLINT>(field); };
    return {static_cast<SQLSMALLINT>(value.year),
            small(value.month),
            small(value.day),
            small(value.hour),
            small(value.minute),
            small(value.second),
            static_cast<SQLUINTEGER>(value.fraction)};
}

SQLRETURN bq_get_timestamp(const conversion& cell, const char* name, scalar_image& image) {
    if (!is_one_of(cell.group, {text, date, time, timestamp})) return wrong_type(cell, name);
    bq_date_time value;
    const SQLRETURN result = read_date_time(cell, value);
    // A time column gives whole seconds; its fraction is dropped without a warning.
    if (cell.group == time) value.fraction = 0;
    // A TIME value has no date of its own, so where the column is reported as a timestamp it gets
    // today's.
    if (cell.group == timestamp && holds_times(cell)) value = on_local_today(value);
    set_image(image, to_struct(value));
    return result;
}

SQLRETURN bq_get_date(const conversion& cell, const char* name, scalar_image& image) {
    // bq_get_timestamp would accept a time, so it has to be refused before that call.
    if (cell.group == time) return wrong_type(cell, name);
    if (bq_get_timestamp(cell, name, image) == SQL_ERROR) return SQL_ERROR;
    // The stamp is a copy, taken before the smaller date overwrites the same bytes. A time of day
    // is dropped without a warning.
    const auto stamp = load<SQL_TIMESTAMP_STRUCT>(image.bytes);
    set_image(image, SQL_DATE_STRUCT{stamp.year, stamp.month, stamp.day});
    return SQL_SUCCESS;
}

/// A text gives its time alone or after a date; a date alone holds none.
std::optional<bq_date_time> time_in_text(std::string_view content) {
    auto value = get_time_from_char(content);
    // "2024-05-06 07:08:09" is not a time alone but has a colon, so it is read as a timestamp.
    // "2024-05-06" has none and gives nothing.
    if (!value && content.find(':') != content.npos) value = get_timestamp_from_char(content);
    return value && has_valid_time(*value) ? value : std::nullopt;
}

SQLRETURN bq_get_time(const conversion& cell, const char* name, scalar_image& image) {
    if (!is_one_of(cell.group, {text, time, timestamp})) return wrong_type(cell, name);
    bq_date_time value;
    // Text cannot go through read_date_time, which asks a string for a valid day as well.
    if (cell.group == text) {
        const auto found = time_in_text(cell.text);
        if (!found) return column_error(cell, sqlstate::invalid_character);
        value = *found;
    } else if (read_date_time(cell, value) == SQL_ERROR) {
        return SQL_ERROR;
    }
    const SQL_TIMESTAMP_STRUCT stamp = to_struct(value);
    set_image(image, SQL_TIME_STRUCT{stamp.hour, stamp.minute, stamp.second});
    return SQL_SUCCESS;
}

// No column converts to a GUID. The entry in the table still serves to give wrong_type the name
// "guid".
SQLRETURN bq_get_guid(const conversion& cell, const char* name, scalar_image&) {
    return wrong_type(cell, name);
}

struct scalar_getter {
    SQLSMALLINT id;
    const char* name;
    SQLRETURN (*get)(const conversion&, const char* name, scalar_image&);
};

// Searched by `id`. The date and time types appear under both their ODBC 2 and ODBC 3 codes, and a
// plain SQL_C_TINYINT is taken as unsigned.
constexpr scalar_getter scalar_getters[] = {
    {SQL_C_SBIGINT, "sbigint", bq_get_integer<std::int64_t>},
    {SQL_C_DOUBLE, "double", bq_get_double},
    {SQL_C_TYPE_TIMESTAMP, "timestamp", bq_get_timestamp},
    {SQL_C_TIMESTAMP, "timestamp", bq_get_timestamp},
    {SQL_C_TYPE_DATE, "date", bq_get_date},
    {SQL_C_DATE, "date", bq_get_date},
    {SQL_C_TYPE_TIME, "time", bq_get_time},
    {SQL_C_TIME, "time", bq_get_time},
    {SQL_C_BIT, "bit", bq_get_integer<std::uint8_t, 1>},
    {SQL_C_LONG, "slong", bq_get_integer<std::int32_t>},
    {SQL_C_SLONG, "slong", bq_get_integer<std::int32_t>},
    {SQL_C_ULONG, "ulong", bq_get_integer<std::uint32_t>},
    {SQL_C_SHORT, "sshort", bq_get_integer<std::int16_t>},
    {SQL_C_SSHORT, "sshort", bq_get_integer<std::int16_t>},
    {SQL_C_USHORT, "ushort", bq_get_integer<std::uint16_t>},
    {SQL_C_TINYINT, "utiny", bq_get_integer<std::uint8_t>},
    {SQL_C_UTINYINT, "utiny", bq_get_integer<std::uint8_t>},
    {SQL_C_STINYINT, "stiny", bq_get_integer<std::int8_t>},
    {SQL_C_UBIGINT, "ubigint", bq_get_integer<std::uint64_t>},
    {SQL_C_FLOAT, "float", bq_get_float},
    {SQL_C_NUMERIC, "numeric", bq_get_numeric},
    {SQL_C_GUID, "guid", bq_get_guid},
};

}  // namespace

SQLRETURN to_scalar(const conversion& cell, SQLLEN c_type, scalar_image& image) {
    const scalar_getter* getter = find_row(scalar_getters, c_type);
    // A C type without a row is refused like an impossible conversion, under the general name
    // "data".
    return getter ? getter->get(cell, getter->name, image) : wrong_type(cell, "data");
}

// Does not check the column's group: the caller must know that the cell holds a number or a
// boolean.
SQLRETURN read_int64(const conversion& cell, std::int64_t& value) {
    if (cell.group != boolean) return integer_from_digits(cell, {INT64_MIN, INT64_MAX}, value);
    value = is_true(cell);
    return SQL_SUCCESS;
}

SQLRETURN read_double(const conversion& cell, double& value) {
    if (cell.group == boolean) {
        value = is_true(cell);
        return SQL_SUCCESS;
    }
    const number_status status = read_real(cell.text, value);
    if (status == number_status::ok) return SQL_SUCCESS;
    return column_error(cell, status == number_status::out_of_range ? sqlstate::out_of_range
                                                                    : sqlstate::invalid_character);
}

SQLRETURN read_date_time(const conversion& cell, bq_date_time& value) {
    std::optional<bq_date_time> found;
    // Comes first because a TIME column may be reported in the timestamp group, and its text has
    // no date for the other readers to find.
    if (holds_times(cell)) {
        found = get_time_from_char(cell.text);
    } else if (cell.group == timestamp && equals_nocase(cell.record.local_type_name, "TIMESTAMP")) {
        found = get_timestamp_from_timestamp(cell.text,
                                             cell.statement.connection.settings.hp_timestamp);
    } else {
        found = get_timestamp_from_char(cell.text);
    }
    // The service vouches for its own dates, but not for what a string holds.
    if (!found || (cell.group == text && !(valid_day(*found) && has_valid_time(*found)))) {
        return column_error(cell, sqlstate::invalid_character);
    }
    // Set on success alone; after an error the caller's value is as it was.
    value = *found;
    return SQL_SUCCESS;
}

bool holds_times(const conversion& cell) {
    return cell.group == time ||
           (cell.group == timestamp && equals_nocase(cell.record.local_type_name, "TIME"));
}

}  // namespace twbq
