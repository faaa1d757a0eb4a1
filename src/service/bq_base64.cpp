/*
 * Encodes and decodes base64 through OpenSSL in blocks of whole groups, using fixed buffers on the
 * stack. Decoding can start at any byte offset, so a long value can be read piece by piece;
 * calcDecodeLength tells how many bytes there are in all.
 */
#include "service/bq_base64.h"

#include <openssl/evp.h>

#include <algorithm>

namespace twbq {
namespace {

/// Groups of three bytes, or four characters, that go to OpenSSL at a time.
constexpr std::size_t groups_per_block = 1024;

const unsigned char* as_bytes(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

// The longer ending is tested first, since "==" also ends with a single "=".
std::size_t padding_of(std::string_view text) {
    return text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
}

}  // namespace

std::string bq_base64_enc(std::string_view bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    while (!bytes.empty()) {
        // A multiple of three bytes, so that padding can arise only in the last block.
        const std::string_view block = bytes.substr(0, 3 * groups_per_block);
        // The extra byte takes the NUL that EVP_EncodeBlock appends and leaves out of its count.
        unsigned char encoded[4 * groups_per_block + 1];
        const int size = EVP_EncodeBlock(encoded, as_bytes(block), static_cast<int>(block.size()));
        text.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(size));
        bytes.remove_prefix(block.size());
    }
    return text;
}

std::string bq_base64url_enc(std::string_view bytes) {
    std::string text = bq_base64_enc(bytes);
    std::ranges::replace(text, '+', '-');
    std::ranges::replace(text, '/', '_');
    text.resize(text.size() - padding_of(text));
    return text;
}

std::optional<std::size_t> calcDecodeLength(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    return text.size() / 4 * 3 - padding_of(text);
}

// The caller keeps offset plus out.size() within calcDecodeLength; beyond it, padding would be
// delivered as zero bytes. After a false result `out` may be partly filled.
bool bq_base64_dec(std::string_view text, std::size_t offset, std::span<char> out) {
    const std::size_t padding_at = text.size() - padding_of(text);
    while (!out.empty()) {
        // Offset 5 lies in the second group: start is 4 and skip is 2. Later rounds begin on a
        // group boundary.
        const std::size_t start = offset / 3 * 4, skip = offset % 3;
        const std::size_t groups = std::min(groups_per_block, (skip + out.size() + 2) / 3);
        const std::string_view block = text.substr(start, 4 * groups);

        // OpenSSL would read padding in the middle of the text as zeros.
        if (block.substr(0, padding_at - start).find('=') != block.npos) return false;
        unsigned char decoded[3 * groups_per_block];
        const int size = EVP_DecodeBlock(decoded, as_bytes(block), static_cast<int>(block.size()));
        // Catches OpenSSL's -1 as well as a text that ends too early.
        if (size != static_cast<int>(3 * groups)) return false;

        const std::size_t taken = std::min(out.size(), 3 * groups - skip);
        std::copy_n(reinterpret_cast<const char*>(decoded) + skip, taken, out.data());
        out = out.subspan(taken);
        offset += taken;
    }
    return true;
}

}  // namespace twbq
