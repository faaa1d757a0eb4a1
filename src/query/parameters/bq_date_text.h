#pragma once

#include "query/bq_calendar.h"
#include "runtime/bq_hand.h"

namespace twbq {

enum class date_kind { timestamp = 1, date, time, zoned_timestamp };

struct parsed_date_time {
    date_kind kind = date_kind::date;
    bq_date_time value;
    std::chrono::minutes zone_offset{0};  ///< East of UTC; reported, not applied.
};

/// Reads the date, time or timestamp that an application gave as the text of a parameter: an ODBC
/// escape, a numeric form or one that begins with a month's name. Nothing after posting 22003.
std::optional<parsed_date_time> timestamp_from_string(bq_handle_header& caller,
                                                      std::string_view text, int parameter);

}  // namespace twbq
