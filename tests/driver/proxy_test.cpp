/*
 * Opens the database connection through an HTTP proxy and checks which authentication the driver
 * picks, how a refusal is reported and that statements run through the tunnel. The first three
 * tests set up the service's own proxy, open with connection keys, then read the outcome, the
 * message or the recorded tunnel requests. The last starts a real squid on a free port, which asks
 * for the login and passes the traffic to the service's proxy as its parent.
 */
#include <csignal>
#include <thread>

#include "support/fixtures.h"

namespace twbq::test {
namespace {

using Proxy = WithService;

// The non-ASCII letters and the colon test how the login is encoded: Basic joins user and password
// with a colon, so the one inside p:äss must stay part of the password.
const std::string credentials = "ProxyUser=zoë;ProxyPassword=p:äss;";

TEST_F(Proxy, PrefersDigestToBasicWhereverItStands) {
    const std::pair<const char*, const char*> cases[] = {
        {"'challenges': ['Basic']", "Basic"},
        {"'challenges': ['Basic', 'Digest'], 'close': 'announced'", "Digest"},
        {"'challenges': ['Basic', 'Negotiate', 'Digest'], 'one_header': true", "Digest"},
        {"'challenges': ['Negotiate', 'Digest', 'Basic'], 'close': 'silent'", "Digest"},
        {"'challenges': ['Negotiate', 'Digest', 'Basic'], 'one_header': true, 'qop': "
         "'auth,auth-int'",
         "Digest"},
        {"'challenges': ['Digest'], 'qop': 'auth-int', 'algorithm': 'MD5-sess', 'nonce_length': "
         "2000",
         "Digest"},
        {"'challenges': ['Digest', 'Basic'], 'algorithm': 'SHA-256'", "Basic"},
    };
    for (const auto& [options, scheme] : cases) {
        service.set("'proxy_auth': {'user': 'zoë', 'password': 'p:äss', "s + options + "}");
        EXPECT_EQ(db.open(credentials + usual()), "ok") << options << db.message();
        EXPECT_THAT(service.last_request(tunnel_call)["headers/proxy-authorization"].text(),
                    testing::StartsWith(scheme));
    }
}

TEST_F(Proxy, SaysWhyItGivesUp) {
    // The third case gives ProxyPassword twice, and the expected 407 comes about just when the
    // first value, wrong, is the one used.
    const std::tuple<const char*, std::string, const char*> cases[] = {
        {"['Basic']", "", "but no username"},
        {"['Basic']", "ProxyUser=zoë;", "but no password"},
        {"['Digest']", "ProxyPassword=wrong;" + credentials, "Conection to proxy failed 407"},
        {"['NTLM']", credentials, "Unsupported Scheme >NTLM<"},
        {"['Digest'], 'algorithm': 'SHA-256'", credentials, "unknown algorithm"},
    };
    for (const auto& [challenges, keys, reason] : cases) {
        service.set("'proxy_auth': {'user': 'zoë', 'password': 'p:äss', 'challenges': "s +
                    challenges + "}");
        EXPECT_THAT(db.open(keys + usual()), HasSubstr("08001"));
        EXPECT_THAT(db.message(), HasSubstr(reason));
    }
    // Five cases ask once without credentials, and the wrong password adds one answer to a
    // challenge: 5 + 1 = 6.
    EXPECT_EQ(service.requests(tunnel_call).size(),
              6u);  // Only the wrong password was tried, once.
}

TEST_F(Proxy, RunsTlsInsideTlsAndVerifiesBoth) {
    const std::string keys = "Proxy=https://localhost:" + service["tls_proxy_port"] + ";" + usual();
    ASSERT_EQ(db.open(keys), "ok") << db.message();
    // A TLS record carries at most 16384 bytes, so 100000 characters need at least seven of them.
    EXPECT_EQ(statement(db).query("SELECT REPEAT('x', 100000)"), std::string(100000, 'x'));
    service.command("close_links");
    EXPECT_EQ(statement(db).query("SELECT 1"), "1");
    for (const char* options :
         {"'proxy_certificate': 'wrong_host'", "'certificate': 'untrusted'"}) {
        // Without the reset the second case could still meet the proxy certificate of the first
        // and fail for that reason.
        service.command("reset");
        service.set(options);
        EXPECT_THAT(db.open(keys), HasSubstr("08001")) << options;
    }
}

struct Squid : WithService, testing::WithParamInterface<const char*> {
    std::filesystem::path configure(int port) const {
        // Started by root, squid goes on as another user.
        const std::filesystem::path& directory = scratch_directory();
        permissions(directory, std::filesystem::perms::others_exec,
                    std::filesystem::perm_options::add);
        const std::string scheme = GetParam(), users = directory / "users";
        const bool basic = scheme == "basic";
        // The Basic helper compares with a password hash, while the Digest helper needs the plain
        // password to compute its own digest.
        write_file(
            users,
            basic
                ? "ada:" + process({"openssl", "passwd", "-apr1", "secret"}, SIGKILL).read_line() +
                      "\n"
                : "ada:secret\n");
        std::ostringstream text;
        // never_direct with a single cache_peer sends the tunnel on through the service's proxy. A
        // shutdown_lifetime of 0 makes squid quit on SIGINT without waiting for open links.
        text << "http_port 127.0.0.1:" << port << "\n"
             << "cache_peer 127.0.0.1 parent " << service["proxy_port"]
             << " 0 no-query no-digest no-netdb-exchange\n"
             << "auth_param " << scheme << " program /usr/lib/squid/"
             << (basic ? "basic_ncsa_auth " : "digest_file_auth ") << users << "\n"
             << "auth_param " << scheme << " realm tests\n"
             << "acl known proxy_auth REQUIRED\nhttp_access allow known\nnever_direct allow all\n"
                "visible_hostname localhost\ndns_nameservers 127.0.0.1\npinger_enable off\n"
                "pid_filename none\naccess_log none\ncache_log /dev/null\nshutdown_lifetime 0 "
                "seconds\n";
        write_file(directory / "squid.conf", text.str());
        return directory / "squid.conf";
    }
};

TEST_P(Squid, CarriesTheTunnel) {
    const int port = unused_port();
    // -N keeps squid in the foreground, so the signal reaches the process started here, and the
    // port in the service name keeps parallel instances apart.
    const process squid(
        {"/usr/sbin/squid", "-N", "-n", "twbq" + std::to_string(port), "-f", configure(port)},
        SIGINT);
    int probe = -1;
    for (int tries = 0; tries < 1200 && (probe = connect_to_port(port)) < 0; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // close(-1) fails, so this one check both frees the probe and catches a squid that could not
    // be reached in 1200 tries of 50 ms, about a minute.
    ASSERT_EQ(close(probe), 0) << "squid did not start";

    const std::string keys =
        "ProxyUser=ada;Proxy=127.0.0.1:" + std::to_string(port) + ";" + usual();
    ASSERT_EQ(db.open(keys + "ProxyPassword=secret"), "ok") << db.message();
    EXPECT_EQ(statement(db).query("SELECT COUNT(*) FROM customers"), "3");
    EXPECT_THAT(db.open(keys + "ProxyPassword=wrong"), HasSubstr("08001"));
    EXPECT_THAT(db.message(), HasSubstr("Conection to proxy failed 407"));
}

// The parameter becomes the test's suffix, as in CarriesTheTunnel/basic, so a new scheme name must
// be alphanumeric.
INSTANTIATE_TEST_SUITE_P(Schemes, Squid, testing::Values("basic", "digest"),
                         [](const auto& scheme) { return scheme.param; });

}  // namespace
}  // namespace twbq::test
