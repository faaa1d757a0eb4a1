#include "query/bq_calendar.h"

#include <ctime>

#include "runtime/bq_format.h"

namespace twbq {

using namespace std::chrono;

std::string_view format_date_time(std::span<char> buffer, const bq_date_time& value,
                                  date_time_form form) {
    std::size_t size = 0;
    if (form.date)
        size = bq_sprintf(buffer, "%04d-%02d-%02d", value.year, value.month, value.day).size();
    if (!form.time) return {buffer.data(), size};
    size += bq_sprintf(buffer.subspan(size), "%s%02d:%02d:%02d", form.separator, value.hour,
                       value.minute, value.second)
                .size();
    if (form.fraction_digits == 3)
        size += bq_sprintf(buffer.subspan(size), ".%03d", value.fraction / 1'000'000).size();
    if (form.fraction_digits == 6)
        size += bq_sprintf(buffer.subspan(size), ".%06d", value.fraction / 1000).size();
    return {buffer.data(), size};
}

std::optional<std::string> fit_date_time(std::string_view text, std::size_t room) {
    const std::size_t seconds_end = std::min(text.find('.'), text.size());
    if (seconds_end > room) return std::nullopt;
    std::string_view kept = text.substr(0, room);
    if (kept.size() == seconds_end + 1) kept.remove_suffix(1);
    return std::string(kept);
}

std::int64_t buf_to_fract_number(std::string_view digits) {
    std::int64_t nanoseconds = 0;
    for (std::size_t place = 0; place < 9; ++place) {
        nanoseconds = nanoseconds * 10 + (place < digits.size() ? digits[place] - '0' : 0);
    }
    return nanoseconds;
}

std::optional<sys_days> valid_day(const bq_date_time& value) {
    if (value.year < 1 || value.year > 9999 || value.month > 12 || value.day > 31) {
        return std::nullopt;
    }
    const year_month_day date(year(static_cast<int>(value.year)),
                              month(static_cast<unsigned>(value.month)),
                              day(static_cast<unsigned>(value.day)));
    if (!date.ok()) return std::nullopt;
    return sys_days(date);
}

bool has_valid_time(const bq_date_time& value) {
    return value.hour < 24 && value.minute < 60 && value.second <= 60;
}

bq_date_time utc_date_time(sys_time<microseconds> instant) {
    const sys_days midnight = floor<days>(instant);
    const year_month_day date(midnight);
    const hh_mm_ss time(instant - midnight);
    return {static_cast<int>(date.year()),
            static_cast<unsigned>(date.month()),
            static_cast<unsigned>(date.day()),
            time.hours().count(),
            time.minutes().count(),
            time.seconds().count(),
            nanoseconds(time.subseconds()).count()};
}

bq_date_time on_local_today(bq_date_time value) {
    const std::time_t now = system_clock::to_time_t(system_clock::now());
    std::tm today{};
    localtime_r(&now, &today);
    value.year = today.tm_year + 1900;
    value.month = today.tm_mon + 1;
    value.day = today.tm_mday;
    return value;
}

}  // namespace twbq
