/*
 * Inflates a gzip body held in memory, block by block, into a string. It checks the first bytes,
 * then feeds zlib until the last member ends, and gives nothing if any step fails.
 */
#include "service/bq_gzip.h"

#define ZLIB_CONST
#include <zlib.h>

#include <memory>

#include "runtime/bq_log.h"

namespace twbq {

std::optional<std::string> bq_inflate(bq_handle_header& caller, std::string_view body) {
    log_msg(caller, trace::detail, "GZIP data, inflating");
    if (!body.starts_with("\x1F\x8B\x08")) {
        // A body shorter than three bytes shows zeros here, and the mask keeps bytes from 0x80 up
        // from being sign-extended in the trace.
        const auto byte = [&](std::size_t i) { return i < body.size() ? body[i] & 0xFF : 0; };
        log_msg(caller, trace::error, "Incorrect gzip header %x,%x,%x", byte(0), byte(1), byte(2));
        return std::nullopt;
    }
    constexpr int gzip_framing = MAX_WBITS + 16;  // zlib then checks the header, CRC and size.
    z_stream stream{};
    int status = inflateInit2(&stream, gzip_framing);
    if (status != Z_OK) {
        log_msg(caller, trace::error, "inflateInit2 return %d\n", status);
        return std::nullopt;
    }
    // Created only once the initialisation has succeeded, so that zlib's state is released on each
    // later way out.
    const std::unique_ptr<z_stream, decltype(&inflateEnd)> owner(&stream, inflateEnd);

    std::string inflated;
    char block[16384];
    while (status == Z_OK) {
        const std::string_view input = body.substr(0, sizeof block);
        stream.next_in = reinterpret_cast<const Bytef*>(input.data());
        stream.avail_in = static_cast<uInt>(input.size());
        stream.next_out = reinterpret_cast<Bytef*>(block);
        stream.avail_out = sizeof block;
        status = inflate(&stream, Z_NO_FLUSH);
        inflated.append(block, sizeof block - stream.avail_out);
        // Drops only what zlib consumed; input left over because the output block filled up is
        // offered again in the next round.
        body.remove_prefix(input.size() - stream.avail_in);
        // A gzip body may be several members joined together. The reset returns `Z_OK`, which
        // keeps the loop going with the next member and appends to the same result.
        if (status == Z_STREAM_END && !body.empty()) status = inflateReset(&stream);
    }
    // In a body cut short, zlib runs out of input and can make no progress, so it returns
    // `Z_BUF_ERROR` and the loop ends here.
    if (status != Z_STREAM_END) {
        log_msg(caller, trace::error, "inflate return %d\n", status);
        return std::nullopt;
    }
    log_msg(caller, trace::detail, "GZIP data, Original Size %d", inflated.size());
    return inflated;
}

}  // namespace twbq
