#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace twbq {

/// A date and a time of day as they were given: wide enough that nothing wraps, and not checked.
struct bq_date_time {
    std::int64_t year = 0, month = 0, day = 0;
    std::int64_t hour = 0, minute = 0, second = 0;
    std::int64_t fraction = 0;  ///< In nanoseconds.
};

/// Nanoseconds from the digits after a point; those beyond the ninth are dropped.
std::int64_t buf_to_fract_number(std::string_view digits);

/// The day that the date names, when there is such a day in the years 1 to 9999.
std::optional<std::chrono::sys_days> valid_day(const bq_date_time& value);
bool has_valid_time(const bq_date_time& value);

bq_date_time utc_date_time(std::chrono::sys_time<std::chrono::microseconds> instant);

/// The time of day of `value` on today's local date.
bq_date_time on_local_today(bq_date_time value);

}  // namespace twbq
