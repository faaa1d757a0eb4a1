/*
 * Expands format directives in two ways. `bq_vsprintf` writes into a caller's buffer through
 * `bounded_text`, which tracks the space left, marks a cut with "..." and then takes nothing more;
 * it escapes non-ASCII text or keeps it. `bq_vwprintf` builds a string that grows as needed and
 * copies text unchanged. Both read directives with `take_directive` and share `scalar_text` for
 * numbers and pointers. The type of the argument picks how it is written, and the letter only
 * refines that.
 */
#include "runtime/bq_format.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace twbq {
namespace {

struct directive {
    char letter;
    std::size_t width = 0;
};

/// Takes the directive that `format` begins with, its "%" included.
directive take_directive(std::string_view& format) {
    // The caller has seen the "%". From "%04X:" this takes width 4 and letter X and leaves ":";
    // when the format ends before a letter, the letter stays zero.
    format.remove_prefix(1);
    directive result{};
    for (const char digit : take_while(format, is_digit)) {
        result.width = result.width * 10 + static_cast<std::size_t>(digit - '0');
    }
    if (!format.empty()) result.letter = format[0];
    format.remove_prefix(format.empty() ? 0 : 1);
    return result;
}

constexpr std::pair<SQLRETURN, std::string_view> return_code_names[] = {
    {SQL_ERROR, "SQL_ERROR"},
    {SQL_SUCCESS, "SQL_SUCCESS"},
    {SQL_SUCCESS_WITH_INFO, "SQL_SUCCESS_WITH_INFO"},
    {SQL_NO_DATA, "SQL_NO_DATA"},
    {SQL_PARAM_DATA_AVAILABLE, "SQL_PARAM_DATA_AVAILABLE"},
};

using number_buffer = std::array<char, 24>;

std::string_view number_text(number_buffer& buffer, directive how, std::int64_t value) {
    if (how.letter == 'r') {
        for (const auto& [code, name] : return_code_names) {
            if (code == value) return name;
        }
    }
    if (how.letter == 'c') return {&(buffer[0] = static_cast<char>(value)), 1};
    if (how.letter == 'p' && value == 0) return "(nil)";

    const bool hexadecimal = how.letter == 'x' || how.letter == 'X' || how.letter == 'p';
    const bool negative = value < 0 && !hexadecimal;
    const std::string_view prefix = negative ? "-" : how.letter == 'p' ? "0x" : "";
    // Negating in unsigned arithmetic also gives the right magnitude for the smallest 64-bit
    // value, which has no positive counterpart.
    const auto bits = static_cast<std::uint64_t>(value);

    char digits[20];
    char* const end =
        std::to_chars(digits, std::end(digits), negative ? 0 - bits : bits, hexadecimal ? 16 : 10)
            .ptr;
    const std::size_t size = prefix.size() + static_cast<std::size_t>(end - digits);
    // The width counts the prefix, and zeros go between it and the digits: -5 with width 4 becomes
    // "-005". It is capped at the buffer's 24 characters.
    const std::size_t width = std::max(size, std::min(how.width, buffer.size()));
    char* out = std::fill_n(std::ranges::copy(prefix, buffer.data()).out, width - size, '0');
    std::transform(digits, end, out, [&](char digit) {
        return how.letter == 'X' && digit >= 'a' ? static_cast<char>(digit - 'a' + 'A') : digit;
    });
    return {buffer.data(), width};
}

/// The text of a number or a pointer; nothing for an argument of another kind.
std::string_view scalar_text(number_buffer& buffer, directive how, const format_arg& arg) {
    if (const auto* number = std::get_if<std::int64_t>(&arg)) {
        return number_text(buffer, how, *number);
    }
    if (const auto* pointer = std::get_if<const void*>(&arg)) {
        return number_text(buffer, how, reinterpret_cast<std::intptr_t>(*pointer));
    }
    return {};
}

/// Room that ordinary output leaves free for the expansion of a character and the closing marks.
constexpr std::size_t reserve = 20;
constexpr std::string_view ellipsis = "...";

// Keeps `size` below the length of the buffer, so that the terminator always has a place. After a
// cut `room` is 0, which turns each later `put` into nothing.
struct bounded_text {
    std::span<char> buffer;
    non_ascii style;
    std::size_t size = 0;
    bool cut = false;

    std::size_t room() const { return cut ? 0 : buffer.size() - size; }
};

void cut_here(bounded_text& out) {
    if (out.room() > 0) out.size += ellipsis.copy(&out.buffer[out.size], out.room() - 1);
    out.cut = true;
}

void put(bounded_text& out, std::string_view text) {
    // All or nothing: with 10 left, 6 characters are written, but 7 are replaced by the ellipsis,
    // so that there is still space for one later.
    if (text.size() + ellipsis.size() >= out.room()) return cut_here(out);
    out.size += text.copy(&out.buffer[out.size], text.size());
}

void put_unit(bounded_text& out, std::uint16_t unit, std::size_t digits) {
    number_buffer buffer;
    if (unit >= 0x80) put(out, "\\x");
    put(out, number_text(buffer, {unit < 0x80 ? 'c' : 'X', digits}, unit));
}

/// Writes the first character of `text` and returns how many bytes of it that was.
std::size_t put_character(bounded_text& out, std::string_view text, bool escape_as_wide) {
    const decoded_char next = bq_utf_to_wchar(text);
    if (out.style == non_ascii::keep) {
        put(out, bq_wchar_to_utf8(next.code).view());
    } else if (escape_as_wide) {
        // U+1F600 is written as its two surrogates, \xD83D\xDE00; the branch below writes the
        // source bytes instead, \xC3\xA9 for U+00E9.
        const auto encoded = bq_wchar_to_utf16(next.code);
        for (const char16_t unit : encoded.view()) put_unit(out, unit, 4);
    } else {
        for (const char byte : text.substr(0, next.size)) put_unit(out, byte & 0xFF, 2);
    }
    return next.size;
}

void put_string(bounded_text& out, std::string_view text) {
    while (!text.empty() && out.room() > reserve)
        text.remove_prefix(put_character(out, text, true));
    if (out.room() <= 2 * reserve) put(out, ellipsis);
}

/// A text that does not fit takes only half of the room, so what follows it is still seen.
void put_plain(bounded_text& out, std::string_view text) {
    const bool fits = text.size() + reserve <= out.room();
    std::size_t copied = 0;
    // Each plain character copied also takes one from the room, so the two meet halfway: with 100
    // left and a text of 200, 40 are copied, and 57 remain after the ellipsis.
    while (copied < text.size() && (fits || copied + reserve < out.room())) {
        copied += put_character(out, text.substr(copied), false);
    }
    if (!fits) put(out, ellipsis);
}

// Gives 'abc'[3], 'abc'[SQL_NTS] or (nul)[0]; the brackets hold the length as passed, even when
// the text is cut.
template <class Char>
void put_argument(bounded_text& out, app_text<Char> text) {
    if (text.data) {
        auto units = units_of(text);
        put(out, "'");
        for (; !units.empty() && out.room() > reserve; units.remove_prefix(1)) {
            put_unit(out, static_cast<Char>(units[0]), 2 * sizeof(Char));
        }
        put(out, units.empty() ? "'[" : "...'[");
    } else {
        put(out, "(nul)[");
    }
    number_buffer buffer;
    put(out, text.length == SQL_NTS ? "SQL_NTS" : number_text(buffer, {'d'}, text.length));
    put(out, "]");
}

void put_directive(bounded_text& out, directive how, const format_arg& arg) {
    if (const auto* text = std::get_if<std::string_view>(&arg)) {
        (how.letter == 'S' ? put_string : put_plain)(out, text->substr(0, text->find('\0')));
    } else if (const auto* ansi = std::get_if<ansi_text>(&arg)) {
        put_argument(out, *ansi);
    } else if (const auto* wide = std::get_if<wide_text>(&arg)) {
        put_argument(out, *wide);
    } else {
        number_buffer buffer;
        put(out, scalar_text(buffer, how, arg));
    }
}

}  // namespace

std::string_view bq_vsprintf(std::span<char> buffer, non_ascii style, std::string_view format,
                             format_args args) {
    if (buffer.empty()) return {};
    bounded_text out{buffer, style};
    const format_arg* arg = args.begin();
    // Every round shortens the format or cuts the output, so the loop ends: a directive without an
    // argument left is taken too, and prints nothing.
    while (!format.empty() && !out.cut) {
        if (out.room() <= reserve) {
            cut_here(out);
        } else if (format[0] != '%') {
            buffer[out.size++] = format[0];
            format.remove_prefix(1);
        } else if (const directive how = take_directive(format); arg != args.end()) {
            put_directive(out, how, *arg++);
        }
    }
    buffer[out.size] = '\0';
    return {buffer.data(), out.size};
}

bq_string bq_vwprintf(std::string_view format, format_args args) {
    bq_string result;
    // Arguments drive the loop: spare ones are dropped once the format is used up, and what
    // follows the last one, even a directive, is appended as it stands.
    for (const format_arg& arg : args) {
        result += take_while(format, [](char c) { return c != '%'; });
        if (format.empty()) break;
        const directive how = take_directive(format);
        const auto* text = std::get_if<std::string_view>(&arg);
        number_buffer buffer;
        // An ANSI or wide text with its length adds nothing here.
        result += text ? *text : scalar_text(buffer, how, arg);
    }
    result += format;
    return result;
}

}  // namespace twbq
