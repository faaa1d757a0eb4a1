/*
 * Runs queries against a test service with the `Logging` and `LogFile` keys set, then reads back
 * what the driver wrote and checks its text. The fixture supplies the path and the keys, and
 * removes the file after each test. The first three tests trace straight to a file; the last has
 * the records kept in memory and dumped on an error or a signal, so there the order of calls,
 * signals and reads matters.
 */
#include <csignal>

#include "support/fixtures.h"

namespace twbq::test {
namespace {

using testing::ContainsRegex;

struct Trace : WithService {
    // A test may have removed the file itself; `remove` then just returns false.
    ~Trace() override { std::filesystem::remove(file); }

    std::string tracing(const std::string& level) const {
        return "LogFile=" + file.string() + ";Logging=" + level + ";";
    }

    const std::filesystem::path file = scratch_directory() / "trace.log";
};

TEST_F(Trace, WritesTheLevelsAskedForInTheirFormat) {
    ASSERT_EQ(db.open(tracing("0x13") + usual()), "ok");
    EXPECT_EQ(statement(db).query("SELECT 'é'"), "é");
    const std::string trace = read_file(file);
    // The length in brackets counts bytes: `SELECT 'é'` has ten characters, but é takes two bytes
    // in UTF-8, hence 11.
    EXPECT_THAT(trace,
                ContainsRegex(
                    R"(TWBQ:\[TID=[0-9A-F]+\]\[TIME=[0-9]+\.[0-9]{6}\]\[SQLExecDirect.cpp:[0-9]+\])"
                    "\\[0x[0-9a-f]+\\(STMT\\)\\]\n\t\tENTRY:\t SQLExecDirect: "
                    R"(statement_handle=0x[0-9a-f]+, sql='SELECT '\\xC3\\xA9''\[11\])"));
    // 100 is SQL_NO_DATA: the query fetches until no row is left.
    EXPECT_THAT(trace,
                ContainsRegex("SQLFetch.cpp:[^\n]*\n\t\tEXIT:\t SQLFetch: return value=100\n"));
    // A dump row shows 16 bytes, so its text breaks off inside the path.
    EXPECT_THAT(
        trace,
        HasSubstr("(SSL) bytes\n\n          50 4F 53 54 20 2F 62 69 67 71 75 65 72 79 2F 76   "
                  "POST /bigquery/v\n"));
    EXPECT_THAT(trace, Not(HasSubstr("DETAIL:")));
}

TEST_F(Trace, NamesTheFileAfterTheProcessWhenAsked) {
    ASSERT_EQ(db.open(tracing("process") + usual()), "ok");
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08X.%08X", getpid(),
                  static_cast<unsigned>(pthread_self()));
    EXPECT_THAT(read_file(file.string() + suffix),
                HasSubstr("SQLDriverConnect: return value=SQL_SUCCESS"));
}

TEST_F(Trace, HoldsNoSecretAtAnyLevel) {
    const std::string proxy = "ProxyUser=u;ProxyPassword=proxy-pass;";
    for (const char* scheme : {"Basic", "Digest"}) {
        service.set("'proxy_auth': {'challenges': ['"s + scheme +
                    "'], 'user': 'u', 'password': 'proxy-pass'}");

        for (const std::string& login : {key_file(), refresh_token()}) {
            const std::string keys = tracing("yes") + proxy + route() + login;
            ASSERT_THAT(db.open(keys), testing::StartsWith("info 01000"));
            EXPECT_EQ(statement(db).query("SELECT 1"), "1");
            ASSERT_THAT(db.open("DSN=" + add_data_source(keys)), testing::StartsWith("info 01000"));
        }
    }
    // The service now echoes the refresh token in its error text, so the secret comes in with a
    // reply too. The redirect below does the same in a header.
    service.reply(
        token_call,
        "{'error': 'invalid_grant', 'error_description': 'no " + service["refresh_token"] + "'}",
        400);
    EXPECT_EQ(db.open(tracing("yes") + proxy + route() + refresh_token()), "error HY000");

    service.script(token_call, "'reply': {'status': 302, 'headers': {'Location': '/?t=" +
                                   service["refresh_token"] + "'}}");
    EXPECT_EQ(db.open(tracing("yes") + proxy + route() + refresh_token()), "error HY000");
    EXPECT_THAT(db.open(tracing("yes") + "Proxy=u:proxy-pass@host:1;" + usual()),
                HasSubstr("08001"));

    const std::string trace = read_trace(file);
    // Without these two, a trace that lacked the token request and the proxy header altogether
    // would pass the last check for nothing.
    ASSERT_THAT(trace, HasSubstr("grant_type=refresh_token"));
    ASSERT_THAT(trace, HasSubstr("Proxy-Authorization: "));
    expect_no_secret(trace, service, {"proxy-pass", "PRIVATE KEY"});
}

// The ring belongs to the process, so one test has to tell its whole story.
TEST_F(Trace, TheRingIsWrittenOutOnAnErrorAndOnASignal) {
    const std::string stars(100, '*'), blank = "*" + std::string(98, ' ') + "*\n";
    const auto banner = [&](std::string title) {
        title.resize(99, ' ');
        return stars + "\n" + blank + title + "*\n" + blank + stars + "\n";
    };
    const std::string start = banner("*   Start of log dump"), end = banner("*   End of log dump");
    // Removes the file once read, so that an old dump cannot pass for the next one.
    const auto take_dump = [&] {
        const std::string dump = read_file(file);
        std::filesystem::remove(file);
        EXPECT_TRUE(dump.starts_with(start) && dump.ends_with(end));
        return dump;
    };
    {
        // A connection of its own, which the end of this block closes before the next signal.
        connection own;
        ASSERT_EQ(own.open(tracing("onerror") + usual()), "ok");
        const statement stmt(own);
        EXPECT_EQ(stmt.query("SELECT 1"), "1");
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_EQ(stmt.execute("SELECT x"), "error HY000");
        EXPECT_THAT(take_dump(), ContainsRegex("SELECT 1.*ERROR:\t Unexpected response"));

        SQLULEN value = 0;
        // With one record at entry and one at exit, these calls make 100,200, more than the ring
        // keeps.
        for (int i = 0; i < 50'100; ++i)
            SQLGetStmtAttr(stmt, SQL_ATTR_MAX_ROWS, &value, 0, nullptr);
        std::raise(SIGUSR1);
        const std::string full = take_dump();
        // Five lines for each banner, and two for each of 99,999 records.
        EXPECT_EQ(std::ranges::count(full, '\n'), 10 + 2 * 99'999);
    }
    std::raise(SIGUSR1);  // The driver manager has unloaded the driver by now.
    EXPECT_THAT(take_dump(), HasSubstr("SQLDisconnect"));
    std::raise(SIGUSR1);
    // A dump empties the ring: no call ran since the last one, so the two banners meet.
    EXPECT_EQ(take_dump(), start + end);
}

}  // namespace
}  // namespace twbq::test
