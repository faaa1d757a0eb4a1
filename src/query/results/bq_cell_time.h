#pragma once

#include "query/bq_calendar.h"

// Readers of the dates and times in cells. Each gives nothing for a text of another shape.

namespace twbq {

/// YYYY-MM-DD, and the time that may follow it. Any character but a digit separates the fields.
std::optional<bq_date_time> get_timestamp_from_char(std::string_view text);

/// HH:MM, with seconds and their fraction where the text has them.
std::optional<bq_date_time> get_time_from_char(std::string_view text);

/// A TIMESTAMP cell, in UTC. Without `microseconds` the instant is rounded down to a whole second.
std::optional<bq_date_time> get_timestamp_from_timestamp(std::string_view text, bool microseconds);

}  // namespace twbq
