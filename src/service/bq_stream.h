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
    bool failed = false;  ///< The source broke, as opposed to ending.
};

/// Reads a line and drops its ending. False when the stream ends first.
bool bq_read_line(bq_stream& stream, std::string& line);

/// Appends `count` bytes to `out`, which grows only as they arrive. False when the stream ends
/// first.
bool bq_read_bytes(bq_stream& stream, std::size_t count, std::string& out);

}  // namespace twbq
