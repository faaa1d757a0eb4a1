// An input is a line of switches, then the bytes that a server or a proxy sends.

#include <algorithm>

#include "harness.h"
#include "service/bq_proxy_auth.h"
#include "service/bq_response.h"

namespace twbq {
namespace {

// What the stream's reader returns in place of a count once the bytes are used up: 0 for an
// orderly end, -1 for a broken link.
constexpr std::ptrdiff_t ends = 0, breaks = -1;

struct reading {
    std::optional<bq_response> response;
    std::size_t consumed;
};

// Hands `sent` to the parser in pieces of at most `step` bytes, then reports `at_end`.
reading read_reply(handles& held, std::string_view sent, reply_kind kind, std::size_t step,
                   std::ptrdiff_t at_end = ends) {
    std::string_view left = sent;
    bq_stream stream([&](std::span<char> buffer) {
        const std::size_t count = left.copy(buffer.data(), std::min(step, buffer.size()));
        left.remove_prefix(count);
        return count > 0 ? static_cast<std::ptrdiff_t>(count) : at_end;
    });
    auto response = bq_response_read(held.statement, stream, kind);
    // Bytes that the stream has fetched but not used do not count: of 100 sent, with 20 not
    // fetched and 30 still unread, 50 are consumed.
    return {std::move(response), sent.size() - left.size() - stream.unread.size()};
}

bool same(const reading& a, const reading& b) {
    // Two refusals are equal however far they read.
    if (!a.response || !b.response) return !a.response && !b.response;
    const auto fields = [](const bq_response& r) {
        return std::tie(r.status, r.reason, r.is_json, r.closes, r.challenges, r.body);
    };
    return a.consumed == b.consumed && fields(*a.response) == fields(*b.response);
}

/// A reply that keeps the link open has an end of its own, and is no reply without its last byte.
void check_framing(handles& held, std::string_view sent, reply_kind kind, const reading& whole) {
    if (!whole.response || whole.response->closes) return;
    const std::string_view reply = sent.substr(0, whole.consumed);
    // Had the parser asked for more after the last byte, it would have met the broken link and
    // failed.
    REQUIRE(same(whole, read_reply(held, reply, kind, SIZE_MAX, breaks)));
    const reading cut = read_reply(held, reply.substr(0, reply.size() - 1), kind, SIZE_MAX);
    REQUIRE(!cut.response || (kind == reply_kind::tunnel && cut.response->closes));
}

void check_answer(handles& held, const std::vector<std::string>& values) {
    held.connection.settings.proxy_user = "us\"er\r\n";
    held.connection.settings.proxy_password = "password";
    const auto answer = answer_challenges(held.statement, parse_challenges(values), "host:443");
    // Exactly one of the two must come: an answer or a diagnostic record.
    REQUIRE(answer.has_value() != take_records(held.statement));
    if (!answer) return;
    REQUIRE(std::ranges::none_of(*answer, [](unsigned char c) { return c < ' '; }));
    if (answer->starts_with("Basic ")) return;

    // Nothing that the proxy said may break out of its quotes.
    const auto echoed = parse_challenges({*answer});
    REQUIRE(echoed.size() == 1);
    // The quote survives its escaping, while the line break of the setting is dropped.
    REQUIRE(echoed[0].parameters.at("username") == "us\"er");
    REQUIRE(echoed[0].parameters.at("uri") == "host:443");
    REQUIRE(echoed[0].parameters.at("response").size() == 32);
}

}  // namespace

void fuzz(handles& held, std::string_view input) {
    take_switches(held, input);
    // The plain kind goes last: the trace grows over the whole input, and a dump from that kind
    // would break the check below for a later one.
    for (const auto kind : {reply_kind::confidential, reply_kind::tunnel, reply_kind::plain}) {
        const reading whole = read_reply(held, input, kind, SIZE_MAX);
        // The piece length of 1 to 7 follows from the input, so that a crash can be repeated: 10
        // bytes are read in pieces of 4.
        REQUIRE(same(whole, read_reply(held, input, kind, 1 + input.size() % 7)));
        check_framing(held, input, kind, whole);
        if (kind != reply_kind::plain) REQUIRE(!contains(traced_text(), "\n\t\tPKTDUMP:"));
        if (!whole.response) continue;
        if (kind == reply_kind::tunnel) {
            check_answer(held, whole.response->challenges);
        } else if (const auto fault = bq_response_decode_fault_reply(*whole.response)) {
            REQUIRE(is_well_formed(fault->code) && is_well_formed(fault->message));
        }
    }
}

}  // namespace twbq
