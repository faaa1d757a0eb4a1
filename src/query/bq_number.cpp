#include "query/bq_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace twbq {
namespace {

/// More than any text has digits, and small enough to add to.
constexpr std::int64_t largest_exponent = std::int64_t{1} << 40;

template <class Real>
std::string real_text(Real value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    // Whatever fits an INT64 is written without an exponent, which the service would refuse there.
    const bool plain =
        value == 0 || (std::abs(value) >= Real(1e-4) && std::abs(value) < Real(1e19));
    char text[64];
    char* const end =
        std::to_chars(text, std::end(text), value,
                      plain ? std::chars_format::fixed : std::chars_format::scientific)
            .ptr;
    std::replace(text, end, 'e', 'E');
    return {text, end};
}

}  // namespace

std::optional<decimal_text> scan_decimal(std::string_view text) {
    decimal_text number;
    take_while(text, is_space);
    number.negative = !take(text, "+") && take(text, "-");
    number.whole = take_while(text, is_digit);
    if (take(text, ".")) number.fraction = take_while(text, is_digit);
    if (number.whole.empty() && number.fraction.empty()) return std::nullopt;

    number.rest = text;
    if (take(text, "E") || take(text, "e")) {
        const std::string_view power = text;
        if (!take(text, "+")) take(text, "-");
        if (!take_while(text, is_digit).empty()) {
            number.exponent =
                std::clamp(leading_integer(power), -largest_exponent, largest_exponent);
            number.rest = text;
        }
    }
    return number;
}

std::optional<decimal_text> scan_for_number(std::string_view text) {
    const auto number = scan_decimal(text);
    if (!number || number->exponent || !trim(number->rest).empty()) return std::nullopt;
    return number;
}

std::optional<truncated_integer> to_integer(const decimal_text& number, int shift) {
    constexpr std::uint64_t largest = std::numeric_limits<std::int64_t>::max();
    const std::uint64_t limit = largest + number.negative;
    std::int64_t places = std::ssize(number.whole) + number.exponent.value_or(0) + shift;
    std::uint64_t magnitude = 0;
    bool exact = true;
    const auto append = [&](unsigned digit) {
        if (magnitude > largest / 10) return false;
        magnitude = magnitude * 10 + digit;
        return magnitude <= limit;
    };
    for (const std::string_view digits : {number.whole, number.fraction}) {
        for (const char digit : digits) {
            if (places-- <= 0) {
                exact &= digit == '0';
            } else if (!append(static_cast<unsigned>(digit - '0'))) {
                return std::nullopt;
            }
        }
    }
    for (; places > 0 && magnitude != 0; --places) {
        if (!append(0)) return std::nullopt;
    }
    return {{static_cast<std::int64_t>(number.negative ? 0 - magnitude : magnitude), exact}};
}

number_status read_real(std::string_view text, double& value) {
    text = trim(text);
    if (take(text, "+") && text.starts_with('-')) return number_status::not_a_number;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::invalid_argument || end != text.data() + text.size()) {
        return number_status::not_a_number;
    }
    if (error == std::errc{}) return number_status::ok;

    // Too large is an error; too small is as near to zero as a double gets.
    const auto number = scan_decimal(text);
    if (!number || !to_integer(*number)) return number_status::out_of_range;
    value = number->negative ? -0.0 : 0.0;
    return number_status::ok;
}

std::string shortest_text(double value) {
    return real_text(value);
}

std::string shortest_text(float value) {
    return real_text(value);
}

}  // namespace twbq
