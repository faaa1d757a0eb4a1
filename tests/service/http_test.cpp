/*
 * Tests the reading of HTTP replies, writes to a closed link, the parsing of proxy challenges and
 * Base64. The reply tests turn a string into a stream that hands out a few bytes at a time, and
 * sum up the result as one string: status, body, a bar, and what was left unread. A reply that is
 * refused gives "broken" instead, so a table of pairs can cover both.
 */
#include <sys/socket.h>

#include "service/bq_base64.h"
#include "service/bq_link.h"
#include "service/bq_proxy_auth.h"
#include "service/bq_response.h"
#include "support/records.h"

namespace twbq {
namespace {

using namespace std::string_literals;

struct Http : WithRecords {
    /// The status and body of the first reply, then whatever was left unread.
    std::string read(std::string_view wire, reply_kind kind = reply_kind::plain) {
        // Three bytes a call split line ends, chunk sizes and the gzip header across reads. `wire`
        // is captured by reference and shrinks with each call; once it is empty the count is 0,
        // which tells the stream that the peer has closed.
        bq_stream stream([&](std::span<char> buffer) {
            const std::size_t count = wire.copy(buffer.data(), 3);
            wire.remove_prefix(count);
            return static_cast<std::ptrdiff_t>(count);
        });
        const auto response = bq_response_read(statement, stream, kind);
        if (!response) return "broken";
        std::string text = std::to_string(response->status) + (response->closes ? " close " : " ") +
                           response->body;
        // The bar is appended while the arguments are evaluated, before the call adds the rest of
        // the stream behind it. "200 hi|NEXT" thus means that the body ended at its length and
        // NEXT stayed in the stream.
        bq_read_bytes(stream, SIZE_MAX, text += '|');
        return text;
    }
};

TEST_F(Http, ReadsAReplyToItsEndAndNoFurther) {
    const std::string ok = "HTTP/1.1 200 OK\r\n",
                      chunked = ok + "transfer-encoding: Chunked\r\n\r\n";
    const std::string gzip = ok + "Content-Encoding: gzip\r\n\r\n";
    // The `s` suffix keeps the NUL bytes inside; without it the string would end at the first one.
    const std::string zipped =
        "\x1f\x8b\x08\0\0\0\0\0\0\x03\xcb\xc8\x04\0\xac\x2a\x93\xd8\x02\0\0\0"s;
    std::string wrong_crc = zipped;
    // Ten bytes of gzip header and four of compressed data come first, so index 14 is in the
    // checksum. A cut at 18, used below, keeps the checksum and drops the length after it.
    wrong_crc[14] ^= 1;
    // A reply with neither a length nor chunks runs to the close, and so reports `closes`. Chunks
    // need both the 0 chunk and the empty line after it: the case that ends in "0\r\n" is still
    // broken. Two lengths that differ are refused rather than one of them chosen.
    const std::pair<std::string, std::string> cases[] = {
        {ok + "content-LENGTH:2\r\n\r\nhiNEXT", "200 hi|NEXT"},
        {ok + "X: " + std::string(40000, 'x') + "\r\nContent-Length: 0\r\n\r\n", "200 |"},
        {"HTTP/1.1 100 Continue\r\n\r\n" + ok + "Connection: Close\r\nContent-Length: 1\r\n\r\nx",
         "200 close x|"},
        {chunked + "2;x=y\r\nhi\r\n1\r\n!\r\n0\r\nTrailer: t\r\n\r\nNEXT", "200 hi!|NEXT"},
        {ok + "\r\nto the close", "200 close to the close|"},
        {gzip + zipped, "200 close hi|"},
        {"", "broken"},
        {"SSH-2.0\r\n\r\n", "broken"},
        {ok + "Content-Length: 2\r\n", "broken"},
        {ok + "Content-Length: 999999999999999\r\n\r\nhi", "broken"},
        {ok + "Content-Length: -1\r\n\r\nhi", "broken"},
        {ok + "Content-Length: 1\r\nContent-Length: 2\r\n\r\nhi", "broken"},
        {chunked + "2\r\nhi\r\n", "broken"},
        {chunked + "2\r\nhi\r\n0\r\n", "broken"},
        {chunked + "FFFFFFFFFFFF\r\nhi", "broken"},
        {gzip + wrong_crc, "broken"},
        {gzip + zipped.substr(0, 18), "broken"},
        {gzip + "hi", "broken"},
    };
    for (const auto& [wire, expected] : cases)
        EXPECT_EQ(read(wire), expected) << wire.substr(0, 200);
}

TEST_F(Http, ReadsNoFurtherThanAHeadOrAProxysErrorPageMayGo) {
    const std::string ok = "HTTP/1.1 200 OK\r\n", chunked = "Transfer-Encoding: chunked\r\n\r\n";
    const std::string refused = "HTTP/1.1 407 Proxy Authentication Required\r\n";
    // Three characters and 65533 make 65536. One more `x` breaks the reply, whether the line ends
    // in "\r\n" or in "\n" alone.
    const std::string line = "X: " + std::string(65533, 'x');  // As long as a line may be.
    // The page has 1048576 bytes, which is 100000 in the hexadecimal of a chunk size.
    const std::string header = "X: " + std::string(60000, 'x') + "\r\n", page(1 << 20, 'p');
    std::string head = ok, interim_heads;
    // Each header takes 60005 bytes, well within the limit for a line, so only the sum can be
    // refused: 18 of them make 1080090. `interim_heads` spreads the same amount over 18 interim
    // replies, to show that these count together.
    for (int i = 0; i < 18; ++i) {
        head += header;
        interim_heads += "HTTP/1.1 100 Continue\r\n" + header + "\r\n";
    }
    // Only a tunnel's reply has its body limited here: 1048576 bytes pass and one more is broken,
    // whether a length announces it or a second chunk brings it. The same bodies in a plain reply
    // are read whole.
    const std::tuple<reply_kind, std::string, std::string> cases[] = {
        {reply_kind::plain, ok + line + "\r\nContent-Length: 0\r\n\r\n", "200 |"},
        {reply_kind::plain, ok + line + "\nContent-Length: 0\r\n\r\n", "200 |"},
        {reply_kind::plain, ok + line + "x\r\nContent-Length: 0\r\n\r\n", "broken"},
        {reply_kind::plain, ok + line + "x\nContent-Length: 0\r\n\r\n", "broken"},
        {reply_kind::plain, "HTTP/1.1 200 " + line + "\r\n\r\n", "broken"},
        {reply_kind::tunnel, refused + line + std::string(1 << 20, 'x'), "broken"},
        {reply_kind::plain, head + "Content-Length: 0\r\n\r\n", "broken"},
        {reply_kind::plain, interim_heads + ok + "Content-Length: 0\r\n\r\n", "broken"},
        {reply_kind::tunnel, refused + "Content-Length: 1048576\r\n\r\n" + page,
         "407 " + page + "|"},
        {reply_kind::tunnel, refused + "Content-Length: 1048577\r\n\r\n" + page + "p", "broken"},
        {reply_kind::tunnel, refused + chunked + "100000\r\n" + page + "\r\n1\r\np\r\n0\r\n\r\n",
         "broken"},
        {reply_kind::plain, ok + chunked + "100000\r\n" + page + "\r\n1\r\np\r\n0\r\n\r\n",
         "200 " + page + "p|"},
        {reply_kind::plain, ok + "Content-Length: 1048577\r\n\r\n" + page + "p",
         "200 " + page + "p|"},
    };
    for (const auto& [kind, wire, expected] : cases) {
        const std::string result = read(wire, kind);
        // EXPECT_EQ would print both strings on a failure, a megabyte each; this shows the first
        // 60 characters.
        EXPECT_TRUE(result == expected) << wire.substr(0, 60) << " gives " << result.substr(0, 60);
    }
}

// SIGPIPE would end this program. A socket pair raises it at the first write; TCP only at a later
// one.
TEST_F(Http, WritingToAClosedLinkRaisesNoSignal) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    bq_link link{bq_socket(ends[0])};
    close(ends[1]);
    EXPECT_FALSE(link_send(statement, link, "plain", ""));
    EXPECT_FALSE(start_tls(statement, link, "localhost"));
    EXPECT_THAT(take_error(), testing::StartsWith("08001"));
}

TEST(Challenges, CommasSeparateChallengesOnlyOutsideQuotes) {
    // The first value holds two challenges. The comma after Negotiate starts a new one, the comma
    // before `qop` only a new parameter, and those inside quotes belong to the text. `Realm` is
    // expected in lower case, and its escaped quotes without their backslashes.
    const auto found = parse_challenges(
        {R"(Negotiate, Digest Realm="a, \"b\"" , qop="auth,auth-int",algorithm=MD5)",
         "Basic realm=x"});
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].scheme + found[1].scheme + found[2].scheme, "NegotiateDigestBasic");
    const std::map<std::string, std::string> expected{
        {"realm", R"(a, "b")"}, {"qop", "auth,auth-int"}, {"algorithm", "MD5"}};
    EXPECT_EQ(found[1].parameters, expected);
}

TEST(Base64, DecodesAnyRangeAndRefusesOtherText) {
    // 7000 is 3 * 2333 + 1, so the last group holds a single byte and the text ends in padding.
    std::string bytes(7000, '\0');
    // 7 and 256 share no factor, so the bytes run through all 256 values.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    const std::string text = bq_base64_enc(bytes);
    ASSERT_EQ(calcDecodeLength(text), bytes.size());
    // 0, 1 and 2 start at each place in a group of three bytes. 3071 starts at the last place of a
    // group, 6998 crosses into the padded group, and 6999 is the last byte alone.
    for (const std::size_t offset : {0, 1, 2, 3071, 6998, 6999}) {
        std::string out(bytes.size() - offset, '\0');
        ASSERT_TRUE(bq_base64_dec(text, offset, out));
        EXPECT_EQ(out, bytes.substr(offset));
    }
    char out[4];
    // Refused are, in turn, a length that is no multiple of four, padding before the end, and a
    // character outside the alphabet.
    EXPECT_FALSE(calcDecodeLength("AAA"));
    EXPECT_FALSE(bq_base64_dec("AA==AAAA", 0, out));
    EXPECT_FALSE(bq_base64_dec("AA*AAAAA", 0, out));
}

}  // namespace
}  // namespace twbq
