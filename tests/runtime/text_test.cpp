/*
 * Checks the conversions between UTF-8 and UTF-16, then the formatter that writes into a buffer of
 * fixed size. The text tests compare whole results, so a lost, added or merged character shows.
 * The format tests go through one helper, which makes a buffer of exactly the size under test and
 * copies out what was written.
 */
#include <gtest/gtest.h>

#include "runtime/bq_format.h"

namespace twbq {
namespace {

TEST(Text, ConvertsBothWaysAboveTheBasicPlane) {
    EXPECT_EQ(to_utf16("aé€ħ😀"), u"aé€ħ😀");
    EXPECT_EQ(to_utf8(u"aé€ħ😀\U0010FFFF"), "aé€ħ😀\U0010FFFF");
    // The emoji takes four bytes, so a limit of 4 falls inside it and the cut moves back to 1. In
    // UTF-16 it takes two units, and a limit of 2 would part them.
    EXPECT_EQ(whole_characters("a😀", 4), "a");
    EXPECT_EQ(whole_characters(u"a😀", 2), u"a");
}

TEST(Text, MalformedInputNeverSwallowsOrInventsACharacter) {
    const std::pair<std::string, std::u16string> cases[] = {
        {"\xC3'", u"\uFFFD'"},  // Cut short before a quote.
        {"\xF0\x9F\x98'", u"\uFFFD'"},
        {"\xE2\x82", u"\uFFFD"},  // Cut short by the end.
        {"\x80x", u"\uFFFDx"},
        {"\xC0\xA7", u"\uFFFD\uFFFD"},  // An overlong quote.
        {"\xE0\x80\xA7", u"\uFFFD\uFFFD\uFFFD"},
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // A surrogate.
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // Past U+10FFFF.
    };
    for (const auto& [bytes, expected] : cases) {
        EXPECT_FALSE(is_well_formed(bytes));
        EXPECT_EQ(to_utf16(bytes), expected);
    }
    // The quote stands between the two halves of a surrogate pair, so each half is alone and
    // becomes its own U+FFFD.
    EXPECT_EQ(to_utf8(std::u16string{0xD83D, '\'', 0xDE00}), "\uFFFD'\uFFFD");
}

template <class... Args>
std::string bounded(std::size_t size, const char* format, const Args&... args) {
    std::vector<char> buffer(size);
    return std::string(bq_vsprintf(buffer, non_ascii::escape, format, {make_format_arg(args)...}));
}

TEST(Format, WritesEachKindOfArgument) {
    const SQLCHAR narrow[] = {'a', 0xE9, 0};
    const SQLWCHAR wide[] = {'a', 0x20AC, 0};
    EXPECT_EQ(bounded(200, "%s %S %S", "é", "€", std::optional<bq_string>()),
              R"(\xC3\xA9 \x20AC (nul))");
    EXPECT_EQ(bounded(200, "%q %Q %Q", ansi_text{narrow, 2}, wide_text{wide, SQL_NTS},
                      wide_text{nullptr, SQL_NTS}),
              R"('a\xE9'[2] 'a\x20AC'[SQL_NTS] (nul)[SQL_NTS])");
    // A code without a name is written as its number, and the sign counts towards the width: -5 in
    // `%04d` gives four characters.
    EXPECT_EQ(bounded(200, "%r %r %d %08X %04d", SQL_NO_DATA, 99, INT64_MIN, 0xAB, -5),
              "SQL_NO_DATA 99 -9223372036854775808 000000AB -005");
}

TEST(Format, MarksWhatItCutsAndStaysInsideAnyBuffer) {
    EXPECT_EQ(bounded(30, "abcdefghijklmnop"), "abcdefghij...");
    const std::string high(100, '\xE9');
    const ansi_text argument{reinterpret_cast<const SQLCHAR*>(high.data()), 100};
    // `%s` and `%q` write each of the 100 bytes as four characters, such as \xE9. That makes 400,
    // so even the largest buffer, of 299, has to cut.
    for (std::size_t size = 4; size < 300; ++size) {
        for (const std::string& text : {bounded(size, "%s", high), bounded(size, "%S", high),
                                        bounded(size, "%q%d", argument, INT64_MIN)}) {
            EXPECT_LT(text.size(), size);
            EXPECT_NE(text.find("..."), text.npos) << size << text;
        }
    }
}

}  // namespace
}  // namespace twbq
