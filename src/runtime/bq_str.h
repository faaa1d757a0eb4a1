#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/odbc_types.h"

namespace twbq {

/// Text inside the driver is UTF-8, as the service speaks it. UTF-16 exists only at the boundary.
using bq_string = std::string;

/// One character read from the front of a text. A malformed sequence reads as U+FFFD, and its
/// `size` never reaches into the character that follows.
struct decoded_char {
    char32_t code;
    std::size_t size;
    bool valid;
};

decoded_char bq_utf_to_wchar(std::string_view text);
decoded_char bq_utf_to_wchar(std::u16string_view text);

/// The code units of one character.
template <class Unit>
struct encoded_char {
    Unit units[4 / sizeof(Unit)];
    std::size_t size;

    std::basic_string_view<Unit> view() const { return {units, size}; }
};

encoded_char<char> bq_wchar_to_utf8(char32_t code);
encoded_char<char16_t> bq_wchar_to_utf16(char32_t code);

constexpr bool is_continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

bool is_well_formed(std::string_view text);
bool is_well_formed(std::u16string_view text);

/// These three turn whatever is malformed into U+FFFD.
bq_string to_utf8(std::string_view text);
bq_string to_utf8(std::u16string_view text);
std::u16string to_utf16(std::string_view text);

/// The longest start of `text` that has at most `limit` units and ends on a whole character.
std::string_view whole_characters(std::string_view text, std::size_t limit);
std::u16string_view whole_characters(std::u16string_view text, std::size_t limit);

/// The units of an argument; empty for a null pointer or a length that names none.
std::string_view units_of(ansi_text text);
std::u16string_view units_of(wide_text text);

// The <cctype> tests follow the host's locale; these do not.
constexpr bool is_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
constexpr bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
constexpr char to_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr bool is_letter(char c) {
    return to_lower(c) >= 'a' && to_lower(c) <= 'z';
}

bool equals_nocase(std::string_view a, std::string_view b);
bool starts_with_nocase(std::string_view text, std::string_view start);
std::string_view trim(std::string_view text);

/// Removes the leading characters that pass `test` from `text` and returns them.
template <class Test>
std::string_view take_while(std::string_view& text, Test test) {
    std::size_t size = 0;
    while (size < text.size() && test(text[size])) ++size;
    const std::string_view taken = text.substr(0, size);
    text.remove_prefix(size);
    return taken;
}

/// Removes `start` from the front of `text` when it stands there.
bool take(std::string_view& text, std::string_view start);

/// The text before and after the first `separator`; all of it and nothing when there is none.
std::pair<std::string_view, std::string_view> split_once(std::string_view text, char separator);

/// The trimmed entries of a comma-separated list, without the empty ones.
std::vector<std::string_view> split_list(std::string_view text);

/// Like `split_once`, but a separator between braces does not count.
std::pair<std::string_view, std::string_view> bq_split_string(std::string_view text,
                                                              char separator);

/// The integer that a text begins with, or 0. Base 0 takes the base from a "0x" or "0" prefix.
std::int64_t leading_integer(std::string_view text, int base = 10);

/// The value of a text that is nothing but digits.
std::optional<std::uint64_t> whole_number(std::string_view text, int base = 10);

bq_string bq_strip_escape(bq_string pattern);

}  // namespace twbq
