#pragma once

#include "query/bq_calendar.h"
#include "query/results/bq_conversion.h"

// From a cell to a value of fixed size. Each function posts what it has to say about the cell.

namespace twbq {

/// A value of a fixed-size C type, as its bytes.
struct scalar_image {
    char bytes[sizeof(SQL_NUMERIC_STRUCT)];
    std::size_t size = 0;
};

SQLRETURN to_scalar(const conversion& cell, SQLLEN c_type, scalar_image& image);

// The readings that the text of a number or a date is made from.
SQLRETURN read_int64(const conversion& cell, std::int64_t& value);
SQLRETURN read_double(const conversion& cell, double& value);
SQLRETURN read_date_time(const conversion& cell, bq_date_time& value);

/// Whether the column holds times of day, even where it is reported as a timestamp.
bool holds_times(const conversion& cell);

}  // namespace twbq
