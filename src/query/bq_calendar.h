#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "runtime/odbc_types.h"

namespace twbq {

/// A date and a time of day as they were given: wide enough that nothing wraps, and not checked.
struct bq_date_time {
    std::int64_t year = 0, month = 0, day = 0;
    std::int64_t hour = 0, minute = 0, second = 0;
    std::int64_t fraction = 0;  ///< In nanoseconds.
};

constexpr bq_date_time date_time_of(const SQL_DATE_STRUCT& date) {
    return {date.year, date.month, date.day};
}

constexpr bq_date_time date_time_of(const SQL_TIME_STRUCT& time) {
    return {0, 0, 0, time.hour, time.minute, time.second};
}

constexpr bq_date_time date_time_of(const SQL_TIMESTAMP_STRUCT& stamp) {
    return {stamp.year,   stamp.month,  stamp.day,     stamp.hour,
            stamp.minute, stamp.second, stamp.fraction};
}

/// Which parts a text shows. Before a time comes `separator`, where there is one.
struct date_time_form {
    bool date = true, time = true;
    std::string_view separator = "";
    int fraction_digits = 0;  ///< 0, 3 or 6.
};

/// Room for any value in any form.
constexpr std::size_t date_time_room = 160;

std::string_view format_date_time(std::span<char> buffer, const bq_date_time& value,
                                  date_time_form form);

/// A text of `format_date_time` made to fit `room` characters without becoming another value: only
/// the fraction of its seconds is cut, and its point with the last of its digits. Nothing when the
/// rest does not fit.
std::optional<std::string> fit_date_time(std::string_view text, std::size_t room);

/// Nanoseconds from the digits after a point; those beyond the ninth are dropped.
std::int64_t buf_to_fract_number(std::string_view digits);

/// The day that the date names, when there is such a day in the years 1 to 9999.
std::optional<std::chrono::sys_days> valid_day(const bq_date_time& value);
bool has_valid_time(const bq_date_time& value);

bq_date_time utc_date_time(std::chrono::sys_time<std::chrono::microseconds> instant);

/// The time of day of `value` on today's local date.
bq_date_time on_local_today(bq_date_time value);

}  // namespace twbq
