#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace twbq {

/// Buffered reading from a source that gives a count of bytes, 0 at its end, or -1.
struct bq_stream {
    using source_type = std::function<std::ptrdiff_t(std::span<char>)>;

    explicit bq_stream(source_type source) : source(std::move(source)) {}
    bq_stream(const bq_stream&) = delete;

    source_type source;
    char buffer[16384];
    std::string_view unread;
    bool failed = false;    ///< The source broke, as opposed to ending.
    bool overlong = false;  ///< The source sent more than its reader would take.
};

/// Reads a line of at most `longest` bytes and drops its ending. False when the stream ends first,
/// or, with `overlong` set, when the line goes on past `longest`.
bool bq_read_line(bq_stream& stream, std::string& line, std::size_t longest);

/// Marks the stream as having sent more than its reader takes, and gives false.
bool refuse_overlong(bq_stream& stream);

/// Appends `count` bytes to `out`, which grows only as they arrive. False when the stream ends
/// first.
bool bq_read_bytes(bq_stream& stream, std::size_t count, std::string& out);

}  // namespace twbq
