#pragma once

#include <span>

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

/// The shortest text that reads back as the same value, as the service reads it: without an
/// exponent wherever that fits an INT64, and NaN and the infinities by their JSON names.
std::string shortest_text(double value);
std::string shortest_text(float value);

/// Room for the text of any double.
constexpr std::size_t real_text_room = 32;

/// The fewest significant digits that read back as the same value, laid out as "%.15G" lays them
/// out: plain where the decimal exponent is from -4 to 14, else d.dddE+XX; no trailing zeros and
/// no trailing point. NaN and the infinities are "NAN", "INF" and "-INF".
std::string_view real_text(std::span<char, real_text_room> buffer, double value);
std::string_view real_text(std::span<char, real_text_room> buffer, float value);

/// The text of a number made to fit `room` characters without becoming another number: the
/// fraction is cut, and a text with an exponent keeps it and rounds its digits to those that fit,
/// cutting them instead where rounding up would leave the range of a double. Nothing when not even
/// the digits before the point (with the sign), or one digit and the exponent, fit.
std::optional<std::string> fit_number(std::string_view text, std::size_t room);

}  // namespace twbq
