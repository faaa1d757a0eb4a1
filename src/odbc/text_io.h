#pragma once

#include <algorithm>
#include <limits>
#include <variant>

#include "runtime/bq_err.h"

// The boundary at which an application's text, ANSI or wide, becomes the driver's and back.

namespace twbq {

/// Nothing for a null pointer, and for wide text with a length that names none. Whatever is
/// malformed becomes U+FFFD.
template <class Char>
std::optional<bq_string> read_text(app_text<Char> text) {
    const bool measurable = sizeof(Char) == 1 || text.length >= 0 || text.length == SQL_NTS;
    if (!text.data || !measurable) return std::nullopt;
    return to_utf8(units_of(text));
}

/// Like `read_text`, but malformed SQL is not repaired, since it would be other SQL. Gives nothing
/// after posting why; `failure` words the trace line for text that is not there.
template <class Char>
std::optional<bq_string> read_sql(bq_handle_header& caller, const char* function,
                                  const char* failure, app_text<Char> text) {
    if (!is_well_formed(units_of(text))) {
        refuse(caller, sqlstate::invalid_character, "%s: the text is not well formed", function);
        return std::nullopt;
    }
    auto sql = read_text(text);
    if (!sql) refuse(caller, sqlstate::no_memory, "%s: failed %s string", function, failure);
    return sql;
}

/// A text argument whose length counts bytes in either form.
template <class Char>
app_text<Char> text_of_bytes(SQLPOINTER text, SQLLEN bytes) {
    return {static_cast<const Char*>(text), bytes < 0 ? bytes : bytes / SQLLEN{sizeof(Char)}};
}

/// Where the application wants a value and its length. Either pointer may be null.
struct out_buffer {
    SQLPOINTER data;
    SQLLEN capacity;
    std::variant<SQLSMALLINT*, SQLINTEGER*> length;
    bool wide;
    bool counts_bytes;

    const void* length_pointer() const {
        return std::visit([](const void* pointer) { return pointer; }, length);
    }
};

template <class Char, class Length>
out_buffer characters(Char* data, SQLLEN capacity, Length* length) {
    return {data, capacity, length, sizeof(Char) > 1, false};
}

template <class Char, class Length>
out_buffer bytes_of(SQLPOINTER data, SQLLEN capacity, Length* length) {
    return {data, capacity, length, sizeof(Char) > 1, true};
}

void write_length(const out_buffer& out, std::size_t length);

/// Reports the full length and writes as many whole characters as fit before a terminator. Posts
/// nothing: SQL_SUCCESS_WITH_INFO tells of a cut, SQL_ERROR of a negative capacity.
SQLRETURN write_text(const out_buffer& out, std::string_view text);

/// A text that is not there has the length 0 and leaves the buffer as it is.
SQLRETURN write_optional_text(const out_buffer& out, const std::optional<bq_string>& text);

/// Like `write_text`, for an ANSI buffer and bytes that are not UTF-8.
SQLRETURN write_bytes(const out_buffer& out, std::string_view bytes);

/// Posts the record that goes with the result of one of these.
SQLRETURN report_write(bq_handle_header& caller, SQLRETURN written, SQLINTEGER native = 0);

inline SQLRETURN return_text(bq_handle_header& caller, const out_buffer& out,
                             std::string_view text) {
    return report_write(caller, write_text(out, text));
}

/// The value of an attribute or a field, in the type that ODBC gives it.
using answer = std::variant<SQLSMALLINT, SQLINTEGER, SQLLEN, std::string_view>;

inline SQLLEN as_number(const void* pointer) {
    return reinterpret_cast<SQLLEN>(pointer);
}

/// Writes a number with its size, or a text as `write_text` does.
SQLRETURN write_answer(const out_buffer& out, const answer& value);

inline SQLRETURN return_answer(bq_handle_header& caller, const out_buffer& out,
                               const answer& value) {
    return report_write(caller, write_answer(out, value));
}

/// `value` in a narrower type, or the nearest that the type can hold.
template <class T>
constexpr T saturate(SQLLEN value) {
    return static_cast<T>(
        std::clamp<SQLLEN>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

/// Writes through an output argument that may be null.
template <class T>
void set_output(T* output, std::type_identity_t<T> value) {
    if (output) *output = value;
}

}  // namespace twbq
