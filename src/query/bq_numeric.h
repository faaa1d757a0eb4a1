#pragma once

#include "query/bq_number.h"

// The conversions of SQL_NUMERIC_STRUCT, exact to its 38 digits.

namespace twbq {

std::string numeric_to_string(const SQL_NUMERIC_STRUCT& numeric);
double numeric_to_double(const SQL_NUMERIC_STRUCT& numeric);

enum class numeric_fit { exact, fraction_lost, too_large };

/// Fills `numeric` from a number without an exponent, with the scale of its text where that fits.
numeric_fit string_to_numeric(const decimal_text& number, SQL_NUMERIC_STRUCT& numeric);

}  // namespace twbq
