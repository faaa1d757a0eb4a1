#pragma once

#include <initializer_list>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <variant>

#include "runtime/bq_str.h"

// The two formatters. A directive is "%", an optional zero-padded width and one letter:
//   %d decimal    %x %X hexadecimal    %c character    %p pointer    %r return code
//   %s text       %S text of the driver    %q, %T an ANSI or wide text with its length
// Each takes one argument, whose type decides how it is read.

#ifdef __cpp_consteval
#define TWBQ_CONSTEVAL consteval
#else
#define TWBQ_CONSTEVAL constexpr
#endif

namespace twbq {

using format_arg = std::variant<std::int64_t, const void*, std::string_view, ansi_text, wide_text>;
using format_args = std::initializer_list<format_arg>;

template <class T>
format_arg make_format_arg(const T& value) {
    if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
        return static_cast<std::int64_t>(value);
    } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
        return std::string_view(value ? value : "(nul)");
    } else if constexpr (std::is_same_v<T, std::optional<bq_string>>) {
        return value ? std::string_view(*value) : "(nul)";
    } else if constexpr (std::is_convertible_v<T, std::string_view>) {
        return std::string_view(value);
    } else if constexpr (std::is_pointer_v<T>) {
        return static_cast<const void*>(value);
    } else {
        return value;
    }
}

/// Where in the driver a trace line comes from; by default, the place that makes the value.
struct source_line {
    const char* file;
    int line;

    constexpr source_line(const char* file = __builtin_FILE(), int line = __builtin_LINE())
        : file(file), line(line) {}
};

/// A format literal whose directives are counted against its arguments at compile time.
template <std::size_t Arguments>
struct format_string {
    std::string_view text;

    TWBQ_CONSTEVAL format_string(const char* format) : text(format) {
        std::size_t directives = 0;
        for (const char c : text) directives += c == '%';
        if (directives != Arguments) throw std::logic_error("format and arguments differ");
    }
};

/// A format that also remembers the line it stands on.
template <std::size_t Arguments>
struct located_format : format_string<Arguments> {
    source_line where;

    TWBQ_CONSTEVAL located_format(const char* format, const char* file = __builtin_FILE(),
                                  int line = __builtin_LINE())
        : format_string<Arguments>(format), where(file, line) {}
};

/// The trace is plain ASCII; a diagnostic shows names as their owner wrote them.
enum class non_ascii { escape, keep };

/// Formats into `buffer` without allocating, so a signal handler may call it. What does not fit is
/// marked with "...". The result is terminated.
std::string_view bq_vsprintf(std::span<char> buffer, non_ascii style, std::string_view format,
                             format_args args);

template <class... Args>
std::string_view bq_sprintf(std::span<char> buffer, format_string<sizeof...(Args)> format,
                            const Args&... args) {
    return bq_vsprintf(buffer, non_ascii::escape, format.text, {make_format_arg(args)...});
}

bq_string bq_vwprintf(std::string_view format, format_args args);

/// Formats a string of any length; text goes in byte for byte.
template <class... Args>
bq_string bq_wprintf(format_string<sizeof...(Args)> format, const Args&... args) {
    return bq_vwprintf(format.text, {make_format_arg(args)...});
}

}  // namespace twbq
