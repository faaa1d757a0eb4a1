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
    EXPECT_EQ(real_text(buffer, 0.1F), "0.1");
    EXPECT_EQ(real_text(buffer, 3e38F), "3E+38");
}

}  // namespace
}  // namespace twbq
