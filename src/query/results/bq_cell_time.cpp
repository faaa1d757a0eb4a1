#include "query/results/bq_cell_time.h"

#include "query/bq_number.h"

namespace twbq {
namespace {

constexpr std::size_t date_size = 10;

bool take_field(std::string_view& text, std::size_t width, std::int64_t& field) {
    const std::string_view digits = take_while(text, is_digit);
    if (digits.size() != width) return false;
    field = 0;
    for (const char digit : digits) field = field * 10 + (digit - '0');
    return true;
}

/// A two-digit field after its separator.
bool take_next_field(std::string_view& text, std::int64_t& field) {
    if (text.empty()) return false;
    text.remove_prefix(1);
    return take_field(text, 2, field);
}

/// A zone may follow the seconds, but not AM or PM: the hour would be another.
bool read_time(std::string_view text, bq_date_time& value) {
    if (!take_field(text, 2, value.hour) || !take_next_field(text, value.minute)) return false;
    if (text.empty()) return true;
    if (!take_next_field(text, value.second)) return false;
    if (take(text, ".")) value.fraction = buf_to_fract_number(take_while(text, is_digit));
    return !starts_with_nocase(trim(text), "AM") && !starts_with_nocase(trim(text), "PM");
}

}  // namespace

std::optional<bq_date_time> get_timestamp_from_char(std::string_view text) {
    text = trim(text);
    bq_date_time value;
    if (text.size() > date_size && !read_time(text.substr(date_size + 1), value))
        return std::nullopt;
    if (take_field(text, 4, value.year) && take_next_field(text, value.month) &&
        take_next_field(text, value.day)) {
        return value;
    }
    return std::nullopt;
}

std::optional<bq_date_time> get_time_from_char(std::string_view text) {
    bq_date_time value;
    text = trim(text);
    if (text.find(':') != 2 || !read_time(text, value)) return std::nullopt;
    return value;
}

std::optional<bq_date_time> get_timestamp_from_timestamp(std::string_view text, bool microseconds) {
    using namespace std::chrono;
    const auto number = scan_decimal(text);
    if (!number || !number->rest.empty()) return std::nullopt;
    // The digits are read as they stand: a double has too few for microseconds in every year.
    const bool in_seconds = !microseconds || number->exponent || text.find('.') != text.npos;
    const auto count = to_integer(*number, in_seconds ? 6 : 0);
    if (!count) return std::nullopt;

    constexpr sys_days first_day = year(1) / January / 1,
                       day_after_last = year(10000) / January / 1;
    sys_time<std::chrono::microseconds> instant{std::chrono::microseconds(count->value)};
    if (instant < first_day || instant > day_after_last) return std::nullopt;
    // In the seconds form the service rounds its last microseconds up to the year 10000.
    if (instant == day_after_last || (number->negative && !count->exact)) instant -= 1us;
    return utc_date_time(microseconds ? instant : floor<seconds>(instant));
}

}  // namespace twbq
