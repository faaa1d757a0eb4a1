/*
 * Checks the conversions between text and date, time and numeric values, in both directions for
 * numerics. Date text for parameters goes through timestamp_from_string, which yields a value and
 * a separate zone offset or records an error; timestamps from results go through
 * get_timestamp_from_timestamp. Both kinds of date value are printed by show, so that a whole
 * value is compared at once.
 */
#include "query/bq_numeric.h"
#include "query/parameters/bq_date_text.h"
#include "query/results/bq_cell_time.h"
#include "runtime/bq_format.h"
#include "support/records.h"

namespace twbq {
namespace {

std::string show(const std::optional<bq_date_time>& value) {
    if (!value) return "refused";
    // The fraction is in nanoseconds and printed without padding: .25 of a second shows as
    // 250000000.
    return bq_wprintf("%d-%d-%d %d:%d:%d.%d", value->year, value->month, value->day, value->hour,
                      value->minute, value->second, value->fraction);
}

using DateText = WithRecords;

TEST_F(DateText, ReadsEveryAcceptedForm) {
    // Fraction digits past the ninth are cut. Text with only a time leaves the date at zeros. 12
    // AM is hour 0 and 12 PM stays 12. After a month's name, a colon may introduce the fraction,
    // so :5 is half a second.
    const std::pair<const char*, const char*> cases[] = {
        {"2021-04-28", "2021-4-28 0:0:0.0"},
        {" 2021/04/28 ", "2021-4-28 0:0:0.0"},
        {"20210428x", "2021-4-28 0:0:0.0"},
        {"20210428 10:20:30.25", "2021-4-28 10:20:30.250000000"},
        {"28-04-2021 10:20:30.1234567891", "2021-4-28 10:20:30.123456789"},
        {"10:20", "0-0-0 10:20:0.0"},
        {"10:20:30.5 PM", "0-0-0 22:20:30.500000000"},
        {"{d '2021-04-28'}", "2021-4-28 0:0:0.0"},
        {"{t '10:20:30'}", "0-0-0 10:20:30.0"},
        {"{ ts '2021-04-28 10:20:30'}", "2021-4-28 10:20:30.0"},
        {"2021-04-28 10:20:30 +05:30", "2021-4-28 10:20:30.0 330"},
        {"2021-04-28 10:20:30 -00:30", "2021-4-28 10:20:30.0 -30"},
        {"2021-04-28 10:20:30 PM +01:00", "2021-4-28 22:20:30.0 60"},
        {"2021-04-28 12:20:30 AM", "2021-4-28 0:20:30.0"},
        {"april 28 2021", "2021-4-28 0:0:0.0"},
        {"January 5 2021 10:20:30PM", "2021-1-5 22:20:30.0"},
        {"jan 5 21 12:00AM", "2021-1-5 0:0:0.0"},
        {"jan 5 2021 12:20P", "2021-1-5 12:20:0.0"},
        {"jan 5 2021 10:20:30:5 01:00", "2021-1-5 10:20:30.500000000 60"},
    };
    for (const auto& [text, expected] : cases) {
        const auto parsed = timestamp_from_string(statement, text, 1);
        ASSERT_TRUE(parsed) << text;
        const auto zone = parsed->zone_offset.count();
        // The offset is in minutes, 330 for +05:30, and is reported beside the time without being
        // applied to it. An offset of zero is not printed.
        EXPECT_EQ(show(parsed->value) + (zone ? bq_wprintf(" %d", zone) : ""), expected) << text;
    }
}

TEST_F(DateText, SaysWhyItRefuses) {
    const std::string end = "unexpected end of string",
                      bad = "invalid character in date/time string";
    // Forms differ in what they accept: slashes are fine in a bare date but not inside {d}, and a
    // time after a numeric date needs its seconds although 10:20 alone does not. A month is its
    // full name or three letters, so janu fails.
    const std::pair<const char*, std::string> cases[] = {
        {" ", end},
        {"2021", end},
        {"2021-04-28 10:20", end},
        {"{x '1'}", "invalid ODBC date/time introducer"},
        {"{d '2021/04/28'}", bad},
        {"2021-04-28T10:20:30", bad},
        {"2021-04-28 10:20:30 x", bad},
        {"janu 5 2021", bad},
        {"jan 5, 2021", bad + " (3)"},
        {"jan 5 2021 10:20:30 +01:00", bad + " (8)"},
        {"jan 5 2021 10:20A", bad + " (10)"},
    };
    for (const auto& [text, detail] : cases) {
        EXPECT_FALSE(timestamp_from_string(statement, text, 1)) << text;
        EXPECT_EQ(take_error(), "22003: " + detail) << text;
    }
}

TEST(TimestampCell, IsTheInstantThatItStandsFor) {
    // Text with a point or exponent counts seconds from 1970, while a whole number with the flag
    // set counts microseconds. Without the flag the fraction is dropped towards the earlier
    // second, so -0.5 gives 23:59:59 of the day before. 2.534023008E11 is the first second of the
    // year 10000 and is held at the last second of 9999; 1E300 is refused.
    const std::tuple<const char*, bool, const char*> cases[] = {
        {"1.6234567895E9", false, "2021-6-12 0:13:9.0"},
        {"1623456789123456", true, "2021-6-12 0:13:9.123456000"},
        {"1.623456789123456E9", true, "2021-6-12 0:13:9.123456000"},
        {"-0.5", false, "1969-12-31 23:59:59.0"},
        {"-1", true, "1969-12-31 23:59:59.999999000"},
        {"-6.21355968E10", false, "1-1-1 0:0:0.0"},
        {"2.534023008E11", false, "9999-12-31 23:59:59.0"},
        {"253402300799999999", true, "9999-12-31 23:59:59.999999000"},
        {"1E300", false, "refused"},
        {"soon", true, "refused"},
    };
    for (const auto& [text, precise, expected] : cases) {
        EXPECT_EQ(show(get_timestamp_from_timestamp(text, precise)), expected) << text;
    }
}

TEST(Numeric, IsExactTo38Digits) {
    using enum numeric_fit;
    const std::string nines(38, '9');
    // Leading zeros go but the scale stays, so -003.250 keeps its last zero. Digits beyond 38 are
    // cut, not rounded; if they are zeros after the point, the result still counts as exact. With
    // 39 digits before the point nothing fits, and the zeroed struct reads as 0.
    const std::tuple<std::string, numeric_fit, std::string> cases[] = {
        {" -003.250 ", exact, "-3.250"}, {"-0", exact, "0"},
        {nines, exact, nines},           {"-." + nines, exact, "-0." + nines},
        {nines + ".00", exact, nines},   {"1." + nines, fraction_lost, "1." + nines.substr(1)},
        {nines + "1", too_large, "0"},
    };
    for (const auto& [text, fit, expected] : cases) {
        SQL_NUMERIC_STRUCT numeric{};
        EXPECT_EQ(string_to_numeric(*scan_for_number(text), numeric), fit) << text;
        EXPECT_EQ(numeric_to_string(numeric), expected);
    }
    // The fields are precision, scale, sign and the value with its lowest byte first: 0x3039 is
    // 12345. A scale of -2 appends two zeros, and sign 0 means negative, 1 positive.
    EXPECT_EQ(numeric_to_string({5, -2, 0, {0x39, 0x30}}), "-1234500");
    EXPECT_EQ(numeric_to_double({5, 2, 1, {0x39, 0x30}}), 123.45);
}

}  // namespace
}  // namespace twbq
