#pragma once

#include "runtime/bq_str.h"

namespace twbq {

/// A decimal number as it stands at the start of a text, after any blanks.
struct decimal_text {
    bool negative = false;
    std::string_view whole, fraction;  ///< The digits before and after the point.
    std::optional<std::int64_t> exponent;
    std::string_view rest;  ///< What follows the number.
};

/// Nothing when the text does not begin with a number.
std::optional<decimal_text> scan_decimal(std::string_view text);

/// Nothing unless the text is a number without an exponent, between blanks at the most.
std::optional<decimal_text> scan_for_number(std::string_view text);

struct truncated_integer {
    std::int64_t value;
    bool exact;
};

/// The number times ten to the power of `shift`, cut toward zero; nothing beyond 64 bits.
std::optional<truncated_integer> to_integer(const decimal_text& number, int shift = 0);

enum class number_status { ok, not_a_number, out_of_range };

/// Reads a text that is one floating-point number; "NaN" and "Infinity" are such numbers.
number_status read_real(std::string_view text, double& value);

/// The shortest text that reads back as the same value.
std::string shortest_text(double value);
std::string shortest_text(float value);

}  // namespace twbq
