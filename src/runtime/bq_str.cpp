/*
 * Converts between UTF-8 and UTF-16 and offers small parsing helpers for text. Conversion and
 * validation share one loop: bq_utf_to_wchar decodes the front of a view and reports how many
 * units it used, and the caller removes those and goes on. Malformed input becomes U+FFFD instead
 * of an error. The splitting and trimming helpers return views into their argument, so the text
 * they were given has to outlive the results.
 */
#include "runtime/bq_str.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace twbq {
namespace {

constexpr char32_t replacement_character = 0xFFFD;

constexpr bool is_high_surrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
constexpr bool is_low_surrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The loop ends because a decoded size is at least 1, also for malformed input, and the empty
// check meets the decoder's need for a first unit.
template <class Unit>
bool all_valid(std::basic_string_view<Unit> text) {
    while (!text.empty()) {
        const decoded_char next = bq_utf_to_wchar(text);
        if (!next.valid) return false;
        text.remove_prefix(next.size);
    }
    return true;
}

template <class To, class From>
std::basic_string<To> transcode(std::basic_string_view<From> text,
                                encoded_char<To> (*encode)(char32_t)) {
    std::basic_string<To> result;
    // One target unit for each source unit is exact for ASCII and only a first guess otherwise;
    // the string still grows as needed.
    result.reserve(text.size());
    while (!text.empty()) {
        const decoded_char next = bq_utf_to_wchar(text);
        result += encode(next.code).view();
        text.remove_prefix(next.size);
    }
    return result;
}

template <class Unit, class Char>
std::basic_string_view<Unit> view_of(app_text<Char> text) {
    const auto* units = reinterpret_cast<const Unit*>(text.data);
    // With SQL_NTS the view's constructor looks for the terminating zero. A null pointer, a zero
    // length and any other negative length all give an empty view.
    if (units && text.length == SQL_NTS) return units;
    if (units && text.length > 0) return {units, static_cast<std::size_t>(text.length)};
    return {};
}

}  // namespace

// The text must not be empty, since the first byte is read unchecked.
decoded_char bq_utf_to_wchar(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) return {lead, 1, true};
    // 0x80 to 0xBF cannot start a character, 0xC0 and 0xC1 could only start overlong forms, and
    // leads above 0xF4 would pass U+10FFFF. One byte is skipped.
    if (lead < 0xC2 || lead > 0xF4) return {replacement_character, 1, false};

    const std::size_t size = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The range of the second byte rules out overlong forms, surrogates and codes past U+10FFFF.
    unsigned low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    unsigned high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    // Strips the length bits from the lead byte: for a size of 3 the mask is 0x0F, so 0xE2 leaves
    // 2.
    char32_t code = lead & (0x7F >> size);
    for (std::size_t i = 1; i < size; ++i, low = 0x80, high = 0xBF) {
        const unsigned byte = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
        // Only the bytes accepted so far are consumed, so the offending one is decoded afresh: E2
        // 82 41 gives one U+FFFD of size 2 and then the letter A. Text that ends early reads as
        // byte 0 and fails here too.
        if (byte < low || byte > high) return {replacement_character, i, false};
        code = code << 6 | (byte & 0x3F);
    }
    return {code, size, true};
}

decoded_char bq_utf_to_wchar(std::u16string_view text) {
    const char32_t first = text[0];
    if (is_high_surrogate(first) && text.size() > 1 && is_low_surrogate(text[1])) {
        // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200, which
        // is U+1F600.
        return {0x10000 + ((first - 0xD800) << 10) + (text[1] - 0xDC00), 2, true};
    }
    const bool lone = is_high_surrogate(first) || is_low_surrogate(first);
    return {lone ? replacement_character : first, 1, !lone};
}

encoded_char<char> bq_wchar_to_utf8(char32_t code) {
    if (code < 0x80) return {{static_cast<char>(code)}, 1};
    encoded_char<char> result{{}, code < 0x800 ? 2u : code < 0x10000 ? 3u : 4u};
    // Fills the continuation bytes from the back, six bits each, leaving the lead's bits in code.
    // U+20AC puts AC last and 82 before it, and leaves 2.
    for (std::size_t i = result.size - 1; i > 0; --i, code >>= 6) {
        result.units[i] = static_cast<char>(0x80 | (code & 0x3F));
    }
    // The low byte of the shifted 0xFF00 has as many leading ones as the sequence has bytes: for 3
    // it is E0, and with the remaining 2 it becomes E2.
    result.units[0] = static_cast<char>(0xFF00 >> result.size | code);
    return result;
}

encoded_char<char16_t> bq_wchar_to_utf16(char32_t code) {
    if (code < 0x10000) return {{static_cast<char16_t>(code)}, 1};
    // What is left fits in 20 bits, ten for each surrogate: U+1F600 leaves 0xF600, which gives
    // D83D and DE00.
    code -= 0x10000;
    return {{static_cast<char16_t>(0xD800 + (code >> 10)),
             static_cast<char16_t>(0xDC00 + (code & 0x3FF))},
            2};
}

bool is_well_formed(std::string_view text) {
    return all_valid(text);
}

bool is_well_formed(std::u16string_view text) {
    return all_valid(text);
}

bq_string to_utf8(std::string_view text) {
    // Well-formed text is copied as it stands; only malformed text is rebuilt, with U+FFFD in
    // place of the bad parts.
    return is_well_formed(text) ? bq_string(text) : transcode(text, bq_wchar_to_utf8);
}

bq_string to_utf8(std::u16string_view text) {
    return transcode(text, bq_wchar_to_utf8);
}

std::u16string to_utf16(std::string_view text) {
    return transcode(text, bq_wchar_to_utf16);
}

// Cuts text to at most limit bytes without splitting a character, by backing up while the first
// byte left out is a continuation. For 61 E2 82 AC and a limit of 3 it backs up to 1 and keeps
// only the 61. A limit at or past the end keeps everything.
std::string_view whole_characters(std::string_view text, std::size_t limit) {
    while (limit > 0 && limit < text.size() && is_continuation(text[limit])) --limit;
    return text.substr(0, limit);
}

std::u16string_view whole_characters(std::u16string_view text, std::size_t limit) {
    // One step back is enough, as a pair has only two units.
    if (limit > 0 && limit < text.size() && is_low_surrogate(text[limit])) --limit;
    return text.substr(0, limit);
}

std::string_view units_of(ansi_text text) {
    return view_of<char>(text);
}

std::u16string_view units_of(wide_text text) {
    return view_of<char16_t>(text);
}

bool equals_nocase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, {}, to_lower, to_lower);
}

bool starts_with_nocase(std::string_view text, std::string_view start) {
    // A text shorter than start yields a shorter substr, so it compares unequal without a length
    // check.
    return equals_nocase(text.substr(0, start.size()), start);
}

std::string_view trim(std::string_view text) {
    take_while(text, is_space);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

bool take(std::string_view& text, std::string_view start) {
    if (!text.starts_with(start)) return false;
    text.remove_prefix(start.size());
    return true;
}

// Splits at the first separator and drops it. The second part is empty both when there is no
// separator and when nothing follows it.
std::pair<std::string_view, std::string_view> split_once(std::string_view text, char separator) {
    const std::size_t at = text.find(separator);
    if (at == text.npos) return {text, {}};
    return {text.substr(0, at), text.substr(at + 1)};
}

std::vector<std::string_view> split_list(std::string_view text) {
    std::vector<std::string_view> entries;
    while (!text.empty()) {
        const auto [entry, rest] = split_once(text, ',');
        // Blank entries are skipped, so "a,, b," gives just a and b.
        if (!trim(entry).empty()) entries.push_back(trim(entry));
        text = rest;
    }
    return entries;
}

// Like split_once, but a separator inside braces does not count: "a={x;y};b" split at a semicolon
// gives "a={x;y}" and "b". A brace that is never closed keeps the rest of the text together.
std::pair<std::string_view, std::string_view> bq_split_string(std::string_view text,
                                                              char separator) {
    std::ptrdiff_t depth = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        depth += (text[at] == '{') - (text[at] == '}');
        if (text[at] == separator && depth == 0) return {text.substr(0, at), text.substr(at + 1)};
    }
    return {text, {}};
}

std::int64_t leading_integer(std::string_view text, int base) {
    take_while(text, is_space);
    // At most one sign is taken: after a plus, a minus stays in the text, the unsigned read fails
    // on it, and the result is 0.
    const bool negative = !take(text, "+") && take(text, "-");
    // Base 0 goes by the prefix: "0x1F" is 31, "017" is 15 and "17" is 17. A lone "0" is taken as
    // the octal prefix, nothing is left to read, and magnitude keeps its 0.
    if (base == 0) base = take(text, "0x") || take(text, "0X") ? 16 : take(text, "0") ? 8 : 10;

    constexpr std::uint64_t largest = std::numeric_limits<std::int64_t>::max();
    std::uint64_t magnitude = 0;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    // from_chars leaves magnitude alone on overflow, so without this line a huge number would read
    // as 0. The cap at largest also keeps the negation below from overflowing.
    if (read.ec == std::errc::result_out_of_range) magnitude = largest;
    const auto value = static_cast<std::int64_t>(std::min(magnitude, largest));
    return negative ? -value : value;
}

// Stricter than leading_integer: the digits must make up the entire text. Empty text, "12x", "
// 12", a sign and a value beyond 64 bits all give nullopt.
std::optional<std::uint64_t> whole_number(std::string_view text, int base) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bq_string bq_strip_escape(bq_string pattern) {
    std::erase(pattern, '\\');
    return pattern;
}

}  // namespace twbq
