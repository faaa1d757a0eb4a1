// An input is a line of switches, then a text that may be a date, a time or a number.

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "harness.h"
#include "query/bq_buffers.h"
#include "query/bq_numeric.h"
#include "query/parameters/bq_convert.h"
#include "query/parameters/bq_date_text.h"
#include "query/results/bq_cell_time.h"

namespace twbq {
namespace {

// Callers that go on to epoch_microseconds need this to hold first, since timegm quietly carries
// an out-of-range field over, so that 30 February would pass for a day in March.
bool is_valid(const bq_date_time& value) {
    return valid_day(value) && has_valid_time(value);
}

// Every field has a fixed place for ordinary four-digit years, so equal texts mean equal fields,
// and the first ten characters are the date alone, which check_date_text relies on.
std::string plain_text(const bq_date_time& value) {
    return bq_wprintf("%04d-%02d-%02d %02d:%02d:%02d.%09d", value.year, value.month, value.day,
                      value.hour, value.minute, value.second, value.fraction);
}

/// By the C library's calendar, which the driver does not use.
std::int64_t epoch_microseconds(const bq_date_time& value) {
    std::tm fields{};
    fields.tm_year = static_cast<int>(value.year - 1900);
    fields.tm_mon = static_cast<int>(value.month - 1);
    fields.tm_mday = static_cast<int>(value.day);
    const std::int64_t seconds = (value.hour * 60 + value.minute) * 60 + value.second;
    // The time fields of the zeroed tm stay 0, so timegm gives midnight and the seconds of the day
    // are added here. The fraction is in nanoseconds and loses what is below a microsecond:
    // 1970-01-02 00:00:01.000002500 gives 86401000002.
    return (timegm(&fields) + seconds) * 1'000'000 + value.fraction / 1000;
}

using converter = json_ptr (*)(const param_data&);

json_ptr convert(bq_statement& statement, converter get, std::string_view bytes,
                 SQLSMALLINT c_type = SQL_C_CHAR) {
    json_ptr value = get({statement, 1, c_type, bytes, 0});
    // A converter must either give a value or leave a record that says why not, never both and
    // never neither.
    REQUIRE((value != nullptr) != take_records(statement));
    return value;
}

void check_converters(bq_statement& statement, std::string_view text) {
    const std::u16string units = to_utf16(text);
    // The view borrows from units, which must outlive it, and its length is in bytes, two for each
    // UTF-16 unit.
    const std::string_view wide(reinterpret_cast<const char*>(units.data()), 2 * units.size());
    for (const converter get : {get_boolean_from_param, get_bit_from_param, get_integer_from_param,
                                get_double_from_param, get_char_from_param, get_time_from_param}) {
        const json_ptr value = convert(statement, get, text);
        if (!is_well_formed(text)) {
            REQUIRE(!value);
            continue;
        }
        const json_ptr from_wide = convert(statement, get, wide, SQL_C_WCHAR);
        // Two refusals count as agreement and are tested apart, because json_equal is false for
        // null pointers.
        REQUIRE(value ? json_equal(value.get(), from_wide.get()) : !from_wide);
    }
    if (const json_ptr bytes = convert(statement, get_binary_from_param, text)) {
        // Only what comes before the first zero byte is judged; without one, find gives npos and
        // substr keeps the whole text.
        const std::string_view digits = text.substr(0, text.find('\0'));
        REQUIRE(digits.find_first_not_of("0123456789abcdefABCDEFxX") == digits.npos);
    }
}

void check_date_text(bq_statement& statement, std::string_view text) {
    const auto parsed = timestamp_from_string(statement, text, 1);
    REQUIRE(parsed.has_value() != take_records(statement));
    const json_ptr date = convert(statement, get_date_from_param, text);
    const json_ptr local = convert(statement, get_datetime_from_param, text);
    const json_ptr utc = convert(statement, get_timestamp_from_param, text);
    // All three conversions run before this return, so that convert checks each of them even on
    // text that is no date.
    if (!parsed || !local || !is_valid(parsed->value)) return;

    const std::string plain = plain_text(parsed->value);
    // The plain form must be a fixed point of both readers. An empty optional throws from value(),
    // so a refusal fails here too.
    REQUIRE(plain_text(timestamp_from_string(statement, plain, 1).value().value) == plain);
    REQUIRE(plain_text(get_timestamp_from_char(plain).value()) == plain);

    // What is sent reads back as the same instant; only a TIMESTAMP is moved by the zone.
    const std::int64_t instant = epoch_microseconds(parsed->value);
    REQUIRE(json_text(date.get()) == plain.substr(0, 10));
    // Instants are compared in microseconds, so digits of the fraction beyond the sixth may be
    // lost on the way.
    REQUIRE(epoch_microseconds(get_timestamp_from_char(json_text(local.get())).value()) == instant);
    if (const auto moved = get_timestamp_from_char(json_text(utc.get()))) {
        // The offset counts minutes: 12:00 with an offset of 120 must be sent as 10:00.
        REQUIRE(epoch_microseconds(*moved) == instant - parsed->zone_offset.count() * 60'000'000);
    }
}

void check_cell_times(std::string_view text) {
    if (const auto stamp = get_timestamp_from_char(text)) {
        const std::string plain = plain_text(*stamp);
        REQUIRE(plain_text(get_timestamp_from_char(plain).value()) == plain);
    }
    if (const auto time = get_time_from_char(text)) {
        // The time is read again behind a zero date, so get_time_from_char must leave its date
        // fields at zero for the two texts to match.
        const auto dated = get_timestamp_from_char("0000-00-00 " + std::string(trim(text)));
        REQUIRE(plain_text(dated.value()) == plain_text(*time));
    }
    if (const auto stamp = get_timestamp_from_timestamp(text, true)) {
        REQUIRE(is_valid(*stamp));
        const std::string count = std::to_string(epoch_microseconds(*stamp));
        REQUIRE(plain_text(get_timestamp_from_timestamp(count, true).value()) ==
                plain_text(*stamp));
    }
    if (const auto stamp = get_timestamp_from_timestamp(text, false)) {
        REQUIRE(is_valid(*stamp) && stamp->fraction == 0);
        const auto seconds = static_cast<double>(epoch_microseconds(*stamp) / 1'000'000);
        const double exact = std::strtod(std::string(text).c_str(), nullptr);
        // The seconds must be rounded down, not toward zero: -1.5 has to give -2, as -1 would fail
        // the first comparison. The 0.001 is slack at the upper end.
        REQUIRE(seconds <= exact && exact <= seconds + 1.001);
    }
}

void check_numbers(std::string_view text) {
    const double expected = std::strtod(std::string(text).c_str(), nullptr);
    double real = 0, again = 0;
    const number_status status = read_real(text, real);
    // Only overflow may be reported as out of range; a number too small for a double may not.
    if (status == number_status::out_of_range) REQUIRE(std::isinf(expected));
    if (status != number_status::ok || std::isnan(expected)) return;
    REQUIRE(real == expected);
    REQUIRE(read_real(shortest_text(real), again) == number_status::ok && again == real);

    const auto number = scan_decimal(text);
    if (!number) return;
    const auto whole = to_integer(*number);
    // Dropping a fraction moves the value by less than 1, as 2.7 read as 2, and the relative term
    // covers the rounding of large integers to double. No integer at all is accepted only from
    // 2^63 up in magnitude.
    REQUIRE(whole ? std::abs(static_cast<double>(whole->value) - real) <= 1 + std::abs(real) * 1e-15
                  : std::abs(real) >= 0x1p63);
    if (whole && whole->exact) REQUIRE(static_cast<double>(whole->value) == real);

    if (!scan_for_number(text)) return;
    SQL_NUMERIC_STRUCT numeric{};
    const numeric_fit fit = string_to_numeric(*number, numeric);
    // 1e38 is the smallest integer of 39 digits, so nothing of 38 digits or fewer before its point
    // may be called too large.
    if (fit == numeric_fit::too_large) REQUIRE(std::abs(real) >= 1e38);
    if (fit == numeric_fit::exact) REQUIRE(numeric_to_double(numeric) == real);
}

/// Any structure that an application may fill in keeps its value through text, if that fits.
void check_numeric_image(std::string_view bytes) {
    if (bytes.size() < sizeof(SQL_NUMERIC_STRUCT)) return;
    const std::string text = numeric_to_string(load<SQL_NUMERIC_STRUCT>(bytes.data()));
    SQL_NUMERIC_STRUCT numeric{};
    if (string_to_numeric(scan_for_number(text).value(), numeric) != numeric_fit::exact) return;
    const std::string again = numeric_to_string(numeric);
    // The second text may lack only trailing zeros and the point: 1.500 may come back as 1.5.
    REQUIRE(text.starts_with(again) && text.find_first_not_of(".0", again.size()) == text.npos);
}

}  // namespace

void fuzz(handles& held, std::string_view input) {
    take_switches(held, input);
    check_converters(held.statement, input);
    // The date readers get the text up to its first zero byte, while the other checks take the
    // input whole, zeros included.
    check_date_text(held.statement, split_once(input, '\0').first);
    check_cell_times(input);
    check_numbers(input);
    check_numeric_image(input);
}

}  // namespace twbq
