/*
 * Serves lines and counted bytes from one buffer, so a reader can switch between the two without
 * losing what has already arrived.
 */
#include "service/bq_stream.h"

namespace twbq {
namespace {

// `unread` points into `buffer`, so the buffer is refilled only once `unread` is empty.
bool has_unread(bq_stream& stream) {
    if (!stream.unread.empty()) return true;
    const std::ptrdiff_t count = stream.source(stream.buffer);
    stream.failed = count < 0;
    if (count > 0) stream.unread = {stream.buffer, static_cast<std::size_t>(count)};
    return count > 0;
}

}  // namespace

bool bq_read_line(bq_stream& stream, std::string& line, std::size_t longest) {
    line.clear();
    while (has_unread(stream)) {
        const std::size_t end = stream.unread.find('\n');
        const bool ended = end != std::string_view::npos;
        line += stream.unread.substr(0, end);
        stream.unread = ended ? stream.unread.substr(end + 1) : std::string_view();
        // A CR at the end, so far, may belong to the line's ending.
        const bool cr = line.ends_with('\r');
        // A trailing CR is left out of the length: with `longest` 5, "hello" plus CR passes, while
        // six other characters are refused.
        if (line.size() - cr > longest) return refuse_overlong(stream);
        if (!ended) continue;
        if (cr) line.pop_back();
        return true;
    }
    return false;
}

bool refuse_overlong(bq_stream& stream) {
    stream.overlong = true;
    return false;
}

bool bq_read_bytes(bq_stream& stream, std::size_t count, std::string& out) {
    // With 10 bytes wanted and 6 buffered, those 6 are appended and the source is asked for the
    // other 4. A count of 0 never touches the source.
    while (count > 0 && has_unread(stream)) {
        const std::string_view piece = stream.unread.substr(0, count);
        out += piece;
        stream.unread.remove_prefix(piece.size());
        count -= piece.size();
    }
    return count == 0;
}

}  // namespace twbq
