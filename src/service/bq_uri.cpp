/*
 * Splits http and https URIs into endpoint and path, and applies or undoes percent-encoding byte
 * by byte.
 */
#include "service/bq_uri.h"

#include "runtime/bq_format.h"

namespace twbq {

std::optional<bq_endpoint> bq_extract_host(std::string_view uri) {
    const bool secure = take(uri, "https://");
    if (!secure && !take(uri, "http://")) return std::nullopt;
    const auto [host, port] = split_once(split_once(uri, '/').first, ':');
    if (port.empty()) return bq_endpoint{bq_string(host), secure ? https_port : 80};
    return bq_endpoint{bq_string(host), static_cast<int>(leading_integer(port))};
}

// The result is a view into `uri`, whose text must outlive it.
std::string_view bq_extract_path(std::string_view uri) {
    if (!take(uri, "https://")) take(uri, "http://");
    return split_once(uri, '/').second;
}

bq_string to_rfc3986(std::string_view text) {
    bq_string encoded;
    for (const char c : text) {
        if (is_letter(c) || is_digit(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            encoded += c;
        } else {
            // The mask keeps a negative char to two digits: byte 0xC3 gives "%C3".
            encoded += bq_wprintf("%c%02X", '%', c & 0xFF);
        }
    }
    return encoded;
}

std::string from_rfc3986(std::string_view text) {
    std::string decoded;
    while (!text.empty()) {
        // "%41b" becomes "Ab". A percent sign without two hex digits after it is copied as it
        // stands, and so is a plus.
        const auto byte =
            text.size() >= 3 && text[0] == '%' ? whole_number(text.substr(1, 2), 16) : std::nullopt;
        decoded += byte ? static_cast<char>(*byte) : text[0];
        text.remove_prefix(byte ? 3 : 1);
    }
    return decoded;
}

}  // namespace twbq
