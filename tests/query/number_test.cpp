/*
 * Checks how floating-point values become text and how a number's text is shortened to a given
 * room. real_text writes into a buffer that the caller supplies, while fit_number returns a new
 * text, or nothing when the room cannot hold the number without losing its magnitude.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "query/bq_number.h"

namespace twbq {
namespace {

std::string text_of(double value) {
    char buffer[real_text_room];
    return std::string(real_text(buffer, value));
}

TEST(RealText, KeepsTheFewestDigitsInTheLayoutOfFifteen) {
    // The digits are the fewest that read back as the same value, up to 17, but the choice of
    // layout follows a precision of 15: an exponent appears from 1E+15 upwards and below 0.0001.
    // So 123456789012345.67 stays plain although it has 17 digits.
    const std::pair<double, const char*> cases[] = {
        {0, "0"},
        {-0.0, "-0"},
        {10, "10"},
        {100, "100"},
        {1500, "1500"},
        {1e14, "100000000000000"},
        {123456789012345.67, "123456789012345.67"},
        {1e15, "1E+15"},
        {0.0001, "0.0001"},
        {0.00012345678901234567, "0.00012345678901234567"},
        {1e-5, "1E-05"},
        {2.5, "2.5"},
        {1e20, "1E+20"},
        {0.1 + 0.2, "0.30000000000000004"},
        {123456789012345678.0, "1.2345678901234568E+17"},
        {-std::numeric_limits<double>::max(), "-1.7976931348623157E+308"},
        {std::numeric_limits<double>::denorm_min(), "5E-324"},
        {1e100, "1E+100"},
        {std::nan(""), "NAN"},
        {-INFINITY, "-INF"},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(text_of(value), expected);
    char buffer[real_text_room];
    // A float needs digits only for its own precision; widened to double first, 0.1F would show as
    // 0.10000000149011612.
    EXPECT_EQ(real_text(buffer, 0.1F), "0.1");
    EXPECT_EQ(real_text(buffer, 3e38F), "3E+38");
}

TEST(FitNumber, CutsAFractionAndRoundsTheDigitsBeforeAnExponent) {
    // Without an exponent digits are cut, never rounded, and a bare point or trailing zeros go
    // too: 100.0012 in 5 is first 100.0, then 100. With one, the exponent's room is set aside
    // first: 1.2345678901234568E+17 in 8 leaves four characters, 1.23. A carry can lengthen the
    // exponent, so 9.6E+99 becomes 1E+100 and needs 6, not 5. 12.5e3 is first brought to one digit
    // before the point, 1.25e4, and the tie rounds up to 1.3e4.
    const std::tuple<const char*, std::size_t, const char*> cases[] = {
        {"12345", 5, "12345"},
        {"12345", 4, nullptr},
        {"-12345", 5, nullptr},
        {"1234.5678", 6, "1234.5"},
        {"1234.5678", 5, "1234"},
        {"1234.5678", 4, "1234"},
        {"1234.5678", 3, nullptr},
        {"100.0012", 5, "100"},
        {"-0.5", 2, "-0"},
        {"0.000123", 4, "0"},
        {".5", 1, "0"},
        {"NAN", 2, nullptr},
        {"-1.7976931348623157E+308", 15, "-1.7976931E+308"},
        // Rounding up would leave the double's range, so these digits are cut instead.
        {"-1.7976931348623157E+308", 7, "-1E+308"},
        {"-1.7976931348623157E+308", 6, nullptr},
        {"1.7976931348623157E+308", 11, "1.7976E+308"},
        {"1.7976931348623157E+308", 22, "1.797693134862315E+308"},
        {"1.78E+308", 8, "1.7E+308"},
        {"-1.78e308", 8, "-1.7e308"},
        // Still within it: the first reads as the largest double.
        {"1.79769313486231575E+308", 23, "1.7976931348623158E+308"},
        {"9.96E+307", 6, "1E+308"},
        {"1.2345678901234568E+17", 8, "1.23E+17"},
        {"1.5E+20", 5, "2E+20"},
        {"1E+20", 4, nullptr},
        {"9.96E-05", 7, "1E-04"},
        {"9.6E+99", 5, nullptr},
        {"9.6E+99", 6, "1E+100"},
        // The exponent is written as the text writes it.
        {"1.7040672E9", 5, "1.7E9"},
        {"12.5e3", 5, "1.3e4"},
        {"0.0305E+2", 4, "3E+0"},
        // So are the blanks and the sign before its digits.
        {"\t-1.5e818", 7, "\t-2e818"},
        {"\t-1e818", 6, nullptr},
        {" +1.25E3", 7, " +1.3E3"},
    };
    for (const auto& [text, room, expected] : cases) {
        const auto fitted = fit_number(text, room);
        EXPECT_EQ(fitted.value_or("nothing"), expected ? expected : "nothing")
            << text << " in " << room;
    }
    // An exponent padded with more zeros than any double has digits keeps them all.
    const std::string padded = "E" + std::string(200, '0') + "5";
    // The room leaves three characters beside the exponent, just enough for 1.3.
    EXPECT_EQ(fit_number("1.25" + padded, padded.size() + 3).value_or("nothing"), "1.3" + padded);
}

}  // namespace
}  // namespace twbq
