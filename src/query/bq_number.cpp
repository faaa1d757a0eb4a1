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
std::string service_text(Real value) {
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

/// How a text writes its exponent: "E+05" has a letter, a sign even when it is positive, and two
/// digits at the least.
struct exponent_style {
    char letter = 'E';
    bool signed_always = true;
    std::size_t width = 2;
};

/// Where a text is written, one piece after another; `at` has room for all of them.
struct text_out {
    char* at;

    void put(std::string_view text) { at = std::ranges::copy(text, at).out; }
    void put_zeros(std::size_t count) { at = std::fill_n(at, count, '0'); }

    /// Significant digits with the exponent of the first: "d.ddd", then the exponent.
    void put_scientific(std::string_view digits, std::int64_t exponent, exponent_style style = {}) {
        put(digits.substr(0, 1));
        if (digits.size() > 1) {
            put(".");
            put(digits.substr(1));
        }
        *at++ = style.letter;
        if (exponent < 0 || style.signed_always) *at++ = exponent < 0 ? '-' : '+';
        char size[24];
        const char* const end = std::to_chars(size, std::end(size), std::abs(exponent)).ptr;
        put_zeros(style.width - std::min(style.width, static_cast<std::size_t>(end - size)));
        put({size, end});
    }
};

/// What "%.15G" keeps without an exponent.
constexpr bool is_plain_exponent(int exponent) {
    return exponent >= -4 && exponent < 15;
}

template <class Real>
std::string_view lay_out(std::span<char, real_text_room> buffer, Real value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    char shortest[real_text_room];  // "-d.ddddddddddddddddde-308" at the longest.
    const char* const end =
        std::to_chars(shortest, std::end(shortest), value, std::chars_format::scientific).ptr;
    const std::string_view written(shortest, end);
    const std::size_t e = written.find('e');
    const bool negative = written[0] == '-';
    // The significant digits without the point, and the exponent of the first of them.
    char digits[20];
    std::size_t count = 0;
    for (const char c : written.substr(negative, e - negative)) {
        if (c != '.') digits[count++] = c;
    }
    const std::string_view significant(digits, count);
    const auto exponent = static_cast<int>(leading_integer(written.substr(e + 1)));

    text_out out{buffer.data()};
    if (negative) out.put("-");
    if (!is_plain_exponent(exponent)) {
        out.put_scientific(significant, exponent);
    } else if (exponent < 0) {
        out.put("0.");
        out.put_zeros(static_cast<std::size_t>(-exponent - 1));
        out.put(significant);
    } else {
        const auto whole = static_cast<std::size_t>(exponent) + 1;
        out.put(significant.substr(0, whole));
        if (whole > count) out.put_zeros(whole - count);
        if (whole < count) {
            out.put(".");
            out.put(significant.substr(whole));
        }
    }
    return {buffer.data(), out.at};
}

/// A plain number keeps the digits before its point, and as many after it as fit.
std::optional<std::string> cut_fraction(std::string_view text, std::size_t room) {
    const std::size_t whole = std::min(text.find('.'), text.size());
    if (whole > room) return std::nullopt;
    std::string_view kept = text.substr(0, room);
    if (kept.size() > whole) {
        kept = kept.substr(0, kept.find_last_not_of('0') + 1);
        if (kept.ends_with('.')) kept.remove_suffix(1);
    }
    if (kept.find_first_of("0123456789") != kept.npos) return std::string(kept);
    // Only a sign or a point was left of a number without digits before its point.
    return room > 0 ? std::optional<std::string>("0") : std::nullopt;
}

/// A number written with an exponent, as its significant digits and the exponent of the first.
struct scientific {
    std::string_view sign;  ///< With the blanks before it.
    std::string digits;
    std::int64_t exponent;
    exponent_style style;
};

scientific read_scientific(std::string_view text) {
    const std::size_t e = text.find_first_of("eE");
    std::string_view mantissa = text.substr(0, e);
    // What stands before the digits, the sign among it, is kept as the text has it.
    std::string_view lead = mantissa;
    take_while(lead, is_space);
    if (!take(lead, "+")) take(lead, "-");
    scientific number{mantissa.substr(0, mantissa.size() - lead.size()), {}, 0, {}};
    std::string_view power = text.substr(e + 1);
    number.style = {text[e], power.starts_with('+') || power.starts_with('-'), 0};
    take(power, "+") || take(power, "-");
    number.style.width = take_while(power, is_digit).size();
    number.exponent =
        std::clamp(leading_integer(text.substr(e + 1)), -largest_exponent, largest_exponent) - 1;

    bool seen_point = false;
    for (const char c : mantissa) {
        seen_point |= c == '.';
        if (!is_digit(c)) continue;
        if (c != '0' || !number.digits.empty()) number.digits += c;
        // Each digit before the point moves the first one up; a zero after it, down.
        if (!seen_point && !number.digits.empty()) ++number.exponent;
        if (seen_point && number.digits.empty()) --number.exponent;
    }
    return number;
}

/// The first `count` significant digits, rounded half up or cut, without the zeros that end them.
/// A carry past the first digit moves the exponent.
std::string rounded(scientific& number, std::size_t count, bool round_up) {
    std::string kept = number.digits.substr(0, count);
    if (round_up && count < number.digits.size() && number.digits[count] >= '5') {
        std::size_t at = count;
        while (at > 0 && kept[at - 1] == '9') kept[--at] = '0';
        if (at > 0) {
            ++kept[at - 1];
        } else {
            kept.insert(kept.begin(), '1');
            ++number.exponent;
        }
    }
    kept.erase(kept.find_last_not_of('0') + 1);
    return kept;
}

/// The number's first `count` significant digits, with its sign and in its style.
std::string shown_digits(const scientific& number, std::size_t count, bool round_up) {
    scientific shorter = number;
    const std::string kept = rounded(shorter, count, round_up);
    // Beside the digits: a point, the letter, a sign and the exponent, as wide as the text had it.
    std::string shown(number.sign.size() + kept.size() + number.style.width + 48, '\0');
    text_out out{shown.data()};
    out.put(number.sign);
    out.put_scientific(kept, shorter.exponent, number.style);
    shown.resize(static_cast<std::size_t>(out.at - shown.data()));
    return shown;
}

bool reads_as_double(std::string_view text) {
    double value = 0;
    return read_real(text, value) == number_status::ok;
}

/// A number with an exponent keeps it, with its significant digits rounded to those that fit. Where
/// rounding up would carry a double past the largest one, which reads as infinity, they are cut.
std::optional<std::string> round_digits(std::string_view text, std::size_t room) {
    const scientific number = read_scientific(text);
    if (number.digits.empty()) return cut_fraction("0", room);
    const bool finite = reads_as_double(text);
    for (std::size_t count = std::min(number.digits.size(), room); count > 0; --count) {
        std::string shown = shown_digits(number, count, true);
        if (finite && !reads_as_double(shown)) shown = shown_digits(number, count, false);
        if (shown.size() <= room) return shown;
    }
    return std::nullopt;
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
    return service_text(value);
}

std::string shortest_text(float value) {
    return service_text(value);
}

std::string_view real_text(std::span<char, real_text_room> buffer, double value) {
    return lay_out(buffer, value);
}

std::string_view real_text(std::span<char, real_text_room> buffer, float value) {
    return lay_out(buffer, value);
}

std::optional<std::string> fit_number(std::string_view text, std::size_t room) {
    if (text.size() <= room) return std::string(text);
    if (text.find_first_of("eE") == text.npos) return cut_fraction(text, room);
    return round_digits(text, room);
}

}  // namespace twbq
