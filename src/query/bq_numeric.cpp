/*
 * Converts SQL_NUMERIC_STRUCT to and from decimal text by schoolbook arithmetic on its 16-byte
 * magnitude, least significant byte first. Text is read by multiplying by ten and adding each
 * digit, and written by dividing by ten and collecting remainders. The way to a double goes
 * through that text, so both outputs agree on scale and sign.
 */
#include "query/bq_numeric.h"

#include <algorithm>

namespace twbq {
namespace {

// Ten to the 38th is below two to the 128th, so this many digits never carry out of the 16 bytes.
constexpr std::size_t most_digits = 38;

// A carry out of the last byte would be dropped silently; string_to_numeric prevents that by
// limiting the digits it feeds in.
void multiply_and_add(SQL_NUMERIC_STRUCT& numeric, unsigned digit) {
    unsigned carry = digit;
    for (SQLCHAR& byte : numeric.val) {
        carry += byte * 10u;
        byte = static_cast<SQLCHAR>(carry);
        carry >>= 8;
    }
}

/// Divides by ten and returns the remainder.
unsigned divide(SQL_NUMERIC_STRUCT& numeric) {
    unsigned remainder = 0;
    // Long division has to start at the most significant byte, which is the last one.
    for (int i = SQL_MAX_NUMERIC_LEN - 1; i >= 0; --i) {
        const unsigned dividend = remainder << 8 | numeric.val[i];
        numeric.val[i] = static_cast<SQLCHAR>(dividend / 10);
        remainder = dividend % 10;
    }
    return remainder;
}

bool is_zero(const SQL_NUMERIC_STRUCT& numeric) {
    return std::ranges::all_of(numeric.val, [](SQLCHAR byte) { return byte == 0; });
}

}  // namespace

// Digits come out last first, so the text is built backwards and turned at the end. Value 5 with
// scale 2 gives "50.0" and so "0.05"; value 12 with scale -2 starts with two zeros and gives
// "1200".
std::string numeric_to_string(const SQL_NUMERIC_STRUCT& numeric) {
    std::string reversed;
    if (numeric.scale < 0 && !is_zero(numeric)) {
        reversed.append(static_cast<std::size_t>(-numeric.scale), '0');
    }
    SQL_NUMERIC_STRUCT rest = numeric;
    const int scale = std::max<int>(numeric.scale, 0);
    // Going on through `place == scale` guarantees a digit before the point, and "0" for zero.
    for (int place = 0; place <= scale || !is_zero(rest); ++place) {
        if (place == scale && scale > 0) reversed += '.';
        reversed += static_cast<char>('0' + divide(rest));
    }
    if (numeric.sign == 0 && !is_zero(numeric)) reversed += '-';
    return {reversed.rbegin(), reversed.rend()};
}

double numeric_to_double(const SQL_NUMERIC_STRUCT& numeric) {
    double value = 0;
    // The status needs no check: 128 bits with a one-byte scale stay well within a double's range.
    read_real(numeric_to_string(numeric), value);
    return value;
}

// Leading zeros do not count toward the 38 digits, and `numeric` is untouched when the number is
// too large. "0.05" is stored as 5 with precision 2 and scale 2.
numeric_fit string_to_numeric(const decimal_text& number, SQL_NUMERIC_STRUCT& numeric) {
    std::string_view whole = number.whole;
    take_while(whole, [](char digit) { return digit == '0'; });
    if (whole.size() > most_digits) return numeric_fit::too_large;
    const std::string_view fraction = number.fraction.substr(0, most_digits - whole.size());

    numeric = {};
    for (const std::string_view digits : {whole, fraction}) {
        for (const char digit : digits)
            multiply_and_add(numeric, static_cast<unsigned>(digit - '0'));
    }
    numeric.precision =
        static_cast<SQLCHAR>(std::max<std::size_t>(whole.size() + fraction.size(), 1));
    numeric.scale = static_cast<SQLSCHAR>(fraction.size());
    // A sign of 1 means positive; zero gets it even when written "-0".
    numeric.sign = !number.negative || is_zero(numeric);
    // Cutting zeros off the fraction loses nothing, so only another digit among those cut counts.
    const bool lost = number.fraction.find_first_not_of('0', fraction.size()) != fraction.npos;
    return lost ? numeric_fit::fraction_lost : numeric_fit::exact;
}

}  // namespace twbq
