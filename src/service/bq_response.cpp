#include "service/bq_response.h"

#include <algorithm>

#include "runtime/bq_json.h"
#include "runtime/bq_log.h"
#include "service/bq_gzip.h"

namespace twbq {
namespace {

// Far more than any honest peer sends before a body, or in an error page, and little enough for
// the host process to spare. A body of the service may be of any size.
constexpr std::size_t longest_line = 64 * 1024;
constexpr std::size_t longest_head = 1024 * 1024;
constexpr std::size_t longest_error_page = 1024 * 1024;

/// How the body comes.
struct body_framing {
    std::optional<std::uint64_t> length;
    bool chunked = false;
    bool gzip = false;
};

bool lists(std::string_view value, std::string_view word) {
    return std::ranges::any_of(split_list(value),
                               [&](std::string_view entry) { return equals_nocase(entry, word); });
}

bool read_status_line(std::string_view line, bq_response& response) {
    const auto [version, rest] = split_once(line, ' ');
    const auto [code, reason] = split_once(rest, ' ');
    const auto status = whole_number(code);
    if (!version.starts_with("HTTP/1.") || code.size() != 3 || !status) return false;
    response.status = static_cast<int>(*status);
    response.reason = reason;
    response.closes = version == "HTTP/1.0";
    return true;
}

/// False for a header that makes the end of the reply uncertain.
bool read_header(std::string_view name, std::string_view value, bq_response& response,
                 body_framing& framing) {
    const auto is = [&](std::string_view known) { return equals_nocase(name, known); };
    if (is("Content-Length")) {
        const auto length = whole_number(value);
        if (!length || (framing.length && framing.length != length)) return false;
        framing.length = length;
    } else if (is("Transfer-Encoding")) {
        framing.chunked = lists(value, "chunked");
    } else if (is("Content-Encoding")) {
        framing.gzip = equals_nocase(value, "gzip");
    } else if (is("Content-Type")) {
        response.is_json = starts_with_nocase(value, "application/json");
    } else if (is("Connection") || is("Proxy-Connection")) {
        response.closes |= lists(value, "close");
    } else if (is("Proxy-Authenticate")) {
        response.challenges.emplace_back(value);
    }
    return true;
}

/// A redirect or an error may quote the request in any header, and a grant's request is secret.
bool may_trace_value(std::string_view name, reply_kind kind) {
    if (kind == reply_kind::plain) return !equals_nocase(name, "Set-Cookie");
    return equals_nocase(name, "Content-Length") || equals_nocase(name, "Content-Type") ||
           equals_nocase(name, "Connection") || equals_nocase(name, "Proxy-Authenticate");
}

/// Reads a status line and its header lines; `size` counts them, over every head of the reply.
bool read_head(bq_handle_header& caller, bq_stream& stream, reply_kind kind, bq_response& response,
               body_framing& framing, std::size_t& size) {
    std::string line;
    while (line.empty()) {
        if (!bq_read_line(stream, line, longest_line)) return false;
    }
    if (!read_status_line(line, response)) return false;
    log_msg(caller, trace::continuation, "%s", line);
    size += line.size();
    while (bq_read_line(stream, line, longest_line)) {
        if (line.empty()) return true;
        size += line.size();
        if (size > longest_head) return refuse_overlong(stream);
        const auto [name, value] = split_once(line, ':');
        log_msg(caller, trace::continuation, "%s",
                may_trace_value(name, kind) ? std::string_view(line) : name);
        if (!read_header(name, trim(value), response, framing)) return false;
    }
    return false;
}

bool read_chunks(bq_handle_header& caller, bq_stream& stream, std::string& body, bool dump,
                 std::size_t longest) {
    std::string line;
    for (;;) {
        if (!bq_read_line(stream, line, longest_line)) return false;
        const std::string_view digits = trim(split_once(line, ';').first);
        const auto size = whole_number(digits, 16);
        if (!size) return false;
        log_msg(caller, trace::detail, "CHUNK: %s", digits);
        if (*size == 0) break;
        if (*size > longest - body.size()) return refuse_overlong(stream);
        if (!bq_read_bytes(stream, *size, body)) return false;
        if (!bq_read_line(stream, line, longest_line) || !line.empty()) return false;
        if (dump) {
            log_pkt(caller, std::string_view(body).substr(body.size() - *size),
                    "Respose Body Chunk (%d)", *size);
        }
    }
    while (!line.empty()) {  // Trailer fields, up to the empty line.
        if (!bq_read_line(stream, line, longest_line)) return false;
    }
    log_msg(caller, trace::detail, "Total Data: %d", body.size());
    return true;
}

/// Reads a body of at most `longest` bytes.
bool read_body(bq_handle_header& caller, bq_stream& stream, const body_framing& framing,
               bq_response& response, bool dump, std::size_t longest = SIZE_MAX) {
    if (framing.chunked) return read_chunks(caller, stream, response.body, dump, longest);
    if (framing.length > longest) return refuse_overlong(stream);
    const bool filled = bq_read_bytes(stream, framing.length.value_or(SIZE_MAX), response.body);
    if (framing.length ? !filled : stream.failed) return false;
    response.closes |= !framing.length;
    if (dump) log_pkt(caller, response.body, "Respose Body");
    return true;
}

}  // namespace

std::optional<bq_response> bq_response_read(bq_handle_header& caller, bq_stream& stream,
                                            reply_kind kind) {
    log_msg(caller, trace::detail, "Reading Response");
    bq_response response;
    body_framing framing;
    std::size_t head_size = 0;
    do {
        response = {};
        framing = {};
        if (!read_head(caller, stream, kind, response, framing, head_size)) return std::nullopt;
    } while (response.status / 100 == 1);

    if (response.status == 204 || response.status == 304) return response;
    if (kind == reply_kind::tunnel) {
        if (response.status == http_ok) return response;
        // Nobody needs a proxy's error page: when it has no end, or breaks off, the link is spent.
        response.closes |= (!framing.chunked && !framing.length) ||
                           !read_body(caller, stream, framing, response, false, longest_error_page);
        if (stream.overlong) return std::nullopt;
        return response;
    }
    const bool dump = kind == reply_kind::plain;
    if (!read_body(caller, stream, framing, response, dump && !framing.gzip)) return std::nullopt;
    if (framing.gzip && (!response.body.empty() || response.status == http_ok)) {
        auto inflated = bq_inflate(caller, response.body);
        if (!inflated) return std::nullopt;
        response.body = std::move(*inflated);
        if (dump) log_pkt(caller, response.body, "Respose Body (after inflate)");
    }
    return response;
}

std::optional<bq_fault_reply> bq_response_decode_fault_reply(const bq_response& response) {
    const json_ptr document = response.is_json ? parse_json_object(response.body) : nullptr;
    if (!document) return std::nullopt;

    bq_fault_reply fault{"no code", "no message"};
    const json_t* error = json_object_get(document.get(), "error");
    std::optional<std::string_view> message;
    if (json_is_object(error)) {
        const json_t* code = json_object_get(error, "code");
        if (json_is_integer(code)) fault.code = bq_wprintf("%d", json_integer_value(code));
        message = extract_json_string(error, "message");
    } else if (error) {  // The OAuth form.
        fault.code = json_text(error);
        message = extract_json_string(document.get(), "error_description");
    }
    if (message) fault.message = *message;
    return fault;
}

}  // namespace twbq
