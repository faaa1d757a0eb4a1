/*
 * Tests logins by key file, refresh token and browser, both through ODBC calls and through the
 * setup tool's entry points. For a browser login, with_browser() runs the call on a second thread
 * and catches the address that it prints. It then passes the address to browse(), which has the
 * provider authorize it and requests the resulting redirect from the login's port, and so lets the
 * waiting call finish. Tests then compare the outcome with the requests that the service has
 * recorded. Standard output belongs to the whole process, so two such logins cannot run at once.
 */
#include <dlfcn.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cstring>
#include <future>

#include "odbc/setup/bq_setup_tool.h"
#include "support/fixtures.h"
#include "support/process.h"

// These run in a network of their own, where the stand-in has the service's names and port.

namespace twbq::test {
namespace {

struct Login : testing::Test {
    using redirect_change = std::function<std::string(std::string)>;
    static std::string as_it_is(std::string target) { return target; }

    // The constructor's body runs after the members are made, so the service can already name its
    // certificate file. The last argument replaces a value that the environment may hold.
    Login() { setenv("SSL_CERT_FILE", service["ca_file"].c_str(), 1); }

    /// Runs `login` while playing the user: opens the address that it prints, and delivers the
    /// redirect that `before` gives back after doing what it will on the login's port.
    template <class Call>
    auto with_browser(Call login, const redirect_change& before = as_it_is) {
        int output[2];
        // Text still in the buffer would otherwise be flushed into the pipe later and be taken for
        // part of the invitation.
        std::fflush(stdout);
        const int terminal = dup(STDOUT_FILENO);
        EXPECT_EQ(pipe(output), 0);
        dup2(output[1], STDOUT_FILENO);
        // It must be launch::async: a deferred call would not start before get(), and the loop
        // below would wait for an address that nobody prints.
        auto result = std::async(std::launch::async, login);
        invitation.clear();
        // The blank line after the address ends the loop. An end of file cannot, as long as this
        // process holds the writing end of the pipe itself.
        for (char c; !invitation.ends_with("\n\n") && read(output[0], &c, 1) == 1;) invitation += c;
        // Standard output is put back before the pipe is closed, so that whatever the login prints
        // later does not go to a pipe without a reader.
        dup2(terminal, STDOUT_FILENO);
        for (const int descriptor : {terminal, output[0], output[1]}) close(descriptor);

        const std::size_t start = invitation.find("https://");
        // Cuts off the two line feeds at the end: in an invitation of 100 characters with the
        // address at 27, the address is 71 long.
        browse(invitation.substr(start, invitation.size() - start - 2), before);
        return result.get();
    }

    /// Has the provider answer `url`, and delivers its redirect as `before` gives it back.
    void browse(const std::string& url, const redirect_change& before = as_it_is) {
        // Two hooks act here in turn: consent_page changes the address before the provider sees
        // it, and `before` changes the redirect before the login does.
        const std::string target = before(
            service.command("authorize", "'url': '" + consent_page(url) + "'")["redirect"].text());
        // The browser gets this page even for a redirect without a code, where the login itself
        // then fails.
        EXPECT_THAT(visit(target), HasSubstr("OAuth done. Close browser"));
    }

    /// Asks the login's port for `target`, and gives the reply.
    static std::string visit(const std::string& target) {
        const std::string request = "GET " + target + " HTTP/1.1\r\nHost: localhost\r\n\r\n";
        const int link = connect_to_port(login_port);
        // If the login has already hung up, MSG_NOSIGNAL makes this an error instead of a SIGPIPE
        // that would end the test program.
        send(link, request.data(), request.size(), MSG_NOSIGNAL);
        std::string reply;
        char piece[512];
        // A reply may come in several pieces, so reading goes on until the login closes the link.
        for (ssize_t count; (count = recv(link, piece, sizeof piece, 0)) > 0;)
            reply.append(piece, static_cast<std::size_t>(count));
        close(link);
        return reply;
    }

    /// Calls an entry point of the setup tool, and gives its result and message.
    static std::string call(const char* library, const char* name,
                            const bq_setup_settings* settings) {
        // The cast cannot check anything: `name` must be a function with the signature of
        // driver_test.
        auto* entry =
            reinterpret_cast<decltype(&driver_test)>(dlsym(dlopen(library, RTLD_NOW), name));
        // Filled with x rather than zeros, so that a message without its terminating zero does not
        // pass for a complete one.
        std::vector<char> message(setup_message_size, 'x');
        const int result = entry(settings, message.data());
        return std::to_string(result) + " " + message.data();
    }

    /// A provider that does not ask the user for consent again, whatever the address says.
    static std::string without_consent(std::string url) {
        const std::size_t at = url.find("&prompt=consent");
        return at == url.npos ? url : url.erase(at, std::strlen("&prompt=consent"));
    }

    // The driver names this port in its redirect_uri, and some tests spell it out as text, so a
    // change must reach those too.
    static constexpr int login_port = 8095;
    // Members are destroyed in reverse order: the connection goes while the service still runs,
    // and the watchdog outlasts both.
    const watchdog watched;  // A login that never prints its address would hold the program.
    stand_in service{443};
    connection db;
    std::string invitation;
    /// What the provider makes of the address that the login prints.
    std::function<std::string(std::string)> consent_page = [](std::string url) { return url; };
};

TEST_F(Login, WithoutAProxyTheSystemsTrustStoreDecides) {
    const std::string keys = "Dataset=shop;SAKeyFile=" + service["key_file"];
    ASSERT_EQ(db.open(keys), "ok") << db.message();
    EXPECT_EQ(statement(db).query("SELECT COUNT(*) FROM orders"), "3");
    // The same keys have just worked, so the certificate alone can be the reason for the failure
    // below.
    service.set("'certificate': 'untrusted'");
    EXPECT_THAT(db.open(keys), HasSubstr("08001"));
}

TEST_F(Login, TheBrowserLoginAnswersOnlyTheBrowser) {
    const std::string log = scratch_directory() / "login.log";
    const std::string dsn =
        add_data_source("Logging=yes;LogFile=" + log + ";Consumer_Key=" + service["client_id"] +
                        ";Consumer_Secret=" + service["client_secret"]);
    const auto connect = [&] {
        return db(SQLConnect(db, ansi(dsn), SQL_NTS, nullptr, 0, nullptr, 0));
    };
    // With the login's state, a redirect is the browser's answer, even one without a code.
    const auto without_code = [](std::string target) {
        // Both names have five characters, and the rest of the target, its state included, stays
        // as it was.
        return target.replace(target.find("code="), 5, "node=");
    };
    EXPECT_EQ(with_browser(connect, without_code), "error HY000");
    EXPECT_THAT(db.message(), HasSubstr("Failed to get code from web browser"));
    EXPECT_EQ(service.requests(token_call).size(), 0u);

    // Without it, a request is someone else's, and neither stops nor holds up the login.
    const std::string first = invitation;
    int silent = -1;
    std::size_t growth = 0;
    const auto others_first = [&](std::string target) {
        // This link sends nothing and stays open until the login is over. A login that waited for
        // its request would hang here.
        silent = connect_to_port(login_port);
        // 1600 pieces of 64 KiB are sent as one endless line. The login may hang up at some point,
        // which ends the loop early.
        growth = peak_memory_growth([] {
            const int link = connect_to_port(login_port);
            const std::string piece(1 << 16, 'x');
            for (int sent = 0; sent < 1600; ++sent) {  // 100 MB without a line end.
                if (send(link, piece.data(), piece.size(), MSG_NOSIGNAL) < 0) break;
            }
            close(link);
        });
        std::string forged = target;
        // The extra character makes the state a wrong one: "state=abc" turns into "state=0abc".
        // The login must refuse it with 400 and go on waiting, since the true redirect follows
        // only afterwards.
        EXPECT_THAT(visit(forged.insert(forged.find("state=") + 6, "0")),
                    testing::StartsWith("HTTP/1.0 400 "));
        return target;
    };
    ASSERT_EQ(with_browser(connect, others_first), "info 01000 01000") << db.message();
    close(silent);
    // 20 << 20 is 20 MiB, a fifth of what was sent, so a login that stored the line whole would
    // exceed it.
    EXPECT_LT(growth, 20u << 20);
    EXPECT_THAT(invitation,
                testing::StartsWith("\nConnect a web browser to: https://accounts.google.com/"));
    EXPECT_NE(invitation, first);
    EXPECT_EQ(statement(db).query("SELECT 1"), "1");
    const std::string trace = read_trace(log);
    // Must hold before the next check: in a trace without the token request, the absence of
    // secrets would prove nothing.
    ASSERT_THAT(trace, HasSubstr("grant_type=authorization_code"));
    expect_no_secret(trace, service);
}

TEST_F(Login, EveryGrantTravelsInAFormBody) {
    const std::string client = "Consumer_Key=" + service["client_id"] +
                               ";Consumer_Secret=" + service["client_secret"] + ";";
    const std::string by_browser = add_data_source(client);
    // The logins are stored as functions, because each has to run inside the loop, after the
    // requests so far have been counted.
    const std::pair<std::function<std::string()>, const char*> cases[] = {
        {[&] { return db.open("Dataset=shop;SAKeyFile=" + service["key_file"]); },
         "grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Ajwt-bearer&"
         "assertion=[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]+"},
        {[&] { return db.open(client + "Refresh_Token=" + service["refresh_token"]); },
         "refresh_token=1%2F%2Frefresh-[A-Za-z0-9_-]+&client_id=standin-client&"
         "client_secret=standin-client-secret&grant_type=refresh_token"},
        {[&] {
             // The case before leaves the handle connected, and SQLConnect needs one that is not.
             SQLDisconnect(db);
             return with_browser([&] {
                 return db(SQLConnect(db, ansi(by_browser), SQL_NTS, nullptr, 0, nullptr, 0));
             });
         },
         "grant_type=authorization_code&code=4%2Fcode-[A-Za-z0-9_-]+&"
         "redirect_uri=http%3A%2F%2Flocalhost%3A8095&client_id=standin-client&"
         "client_secret=standin-client-secret"},
    };
    for (const auto& [log_in, body] : cases) {
        const std::size_t before = service.requests(token_call).size();
        ASSERT_THAT(log_in(), Not(testing::StartsWith("error"))) << db.message();
        // The count from before the login is the index of the first token request that it makes;
        // at() throws if it has made none.
        const json grant = service.requests(token_call).at(before);
        // Secrets in the query would be part of the URL, so it has to be empty.
        EXPECT_EQ(grant["query"].text(), "{}");
        EXPECT_EQ(grant["headers/content-type"].text(), "application/x-www-form-urlencoded");
        // MatchesRegex compares the whole body, so an additional field fails the test as well.
        EXPECT_THAT(grant["body"].text(), testing::MatchesRegex(body));
    }
}

TEST_F(Login, EveryBrowserLoginAsksForConsentAndWorksWithoutARefreshToken) {
    const std::string client = "Consumer_Key=" + service["client_id"] +
                               ";Consumer_Secret=" + service["client_secret"] + ";";
    const std::string discovering = add_data_source(client),
                      placed = add_data_source(client + "Project_Id=demo-project;Dataset=shop");
    const auto connect = [&](const std::string& dsn) {
        return [&] {
            SQLDisconnect(db);
            return db(SQLConnect(db, ansi(dsn), SQL_NTS, nullptr, 0, nullptr, 0));
        };
    };
    const auto grants = [&] { return service.requests(token_call).size(); };

    // The first login brings a refresh token, which renews the access token when it runs out.
    service.set("'token_lifetime': 30");  // Within the renewal margin: every call renews.
    ASSERT_EQ(with_browser(connect(placed)), "ok") << db.message();
    EXPECT_THAT(invitation, HasSubstr("&response_type=code&access_type=offline&prompt=consent&"));
    EXPECT_EQ(grants(), 1u);
    EXPECT_EQ(statement(db).query("SELECT 1"), "1");
    // The query has renewed the token: this is the second grant, and 14 is the length of
    // "refresh_token=".
    EXPECT_EQ(service.last_request(token_call)["body"].text().substr(0, 14), "refresh_token=");

    // A provider that does not ask again gives the access token alone, which is enough.
    consent_page = without_consent;
    service.set("'token_lifetime': null");
    // A data source that names neither Project_Id nor Dataset connects with two warnings, while
    // `placed`, which names both, gives a plain "ok".
    ASSERT_EQ(with_browser(connect(discovering)), "info 01000 01000") << db.message();
    // The first login, the renewal during its query, and this login.
    EXPECT_EQ(grants(), 3u);
    EXPECT_EQ(statement(db).query("SELECT 1"), "1");

    // Until it runs out.
    service.set("'token_lifetime': 30");
    ASSERT_EQ(with_browser(connect(placed)), "ok") << db.message();
    const statement stmt(db);
    EXPECT_EQ(stmt.execute("SELECT 1"), "error HY000");
    EXPECT_THAT(stmt.message(), HasSubstr("log in again"));
    // One more than before, for the login itself. The failed statement had no refresh token to
    // send and made no request.
    EXPECT_EQ(grants(), 4u);
}

TEST_F(Login, DoesNotStartWhileAnotherProgramHoldsItsPort) {
    const std::string dsn = add_data_source("Consumer_Key=" + service["client_id"] +
                                            ";Consumer_Secret=" + service["client_secret"]);
    // The login needs its port on both loopback addresses. One at a time is taken here, and the
    // message must name that one.
    for (const char* address : {"::1", "127.0.0.1"}) {
        addrinfo* found = nullptr;
        ASSERT_EQ(getaddrinfo(address, "8095", nullptr, &found), 0);
        const int holder = socket(found->ai_family, SOCK_STREAM, 0), on = 1;
        setsockopt(holder, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);  // Past the earlier logins.
        ASSERT_EQ(bind(holder, found->ai_addr, found->ai_addrlen), 0) << address;
        freeaddrinfo(found);
        ASSERT_EQ(listen(holder, 1), 0);
        // Called without with_browser(), because the login has to fail before it prints an
        // address.
        EXPECT_EQ(db(SQLConnect(db, ansi(dsn), SQL_NTS, nullptr, 0, nullptr, 0)), "error HY000");
        EXPECT_THAT(db.message(), HasSubstr("Port 8095 is taken on "s + address));
        // Frees the address, so that in the second round only the other one is taken.
        close(holder);
    }
}

TEST_F(Login, TheTimeAtTheBrowserIsNotHeldToTheLoginTimeout) {
    const std::string dsn = add_data_source("Consumer_Key=" + service["client_id"] +
                                            ";Consumer_Secret=" + service["client_secret"]);
    const auto connect = [&] {
        SQLDisconnect(db);
        // One second, which the two seconds at the browser exceed.
        SQLSetConnectAttr(db, SQL_ATTR_LOGIN_TIMEOUT, number(1), 0);
        return db(SQLConnect(db, ansi(dsn), SQL_NTS, nullptr, 0, nullptr, 0));
    };
    const auto slowly = [](std::string target) {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        return target;
    };
    EXPECT_EQ(with_browser(connect, slowly), "info 01000 01000") << db.message();
    // Ten seconds for the token request are over the limit again. The timeout therefore still
    // holds for the driver's own requests once the browser has answered.
    service.script(token_call, "'delay_ms': 10000");  // Its code is not redeemed in time.
    EXPECT_EQ(with_browser(connect, slowly), "error HYT00");
}

TEST_F(Login, TheSetupToolTestsItsSettings) {
    // The braces zero the struct, so every setting that is not filled in below is an empty string.
    bq_setup_settings settings{};
    std::strcpy(settings.sa_key_file, service["key_file"].c_str());
    EXPECT_EQ(call(TWBQ_LIBRARY, "driver_test", &settings),
              "0 Connected and authenticated with BigQuery");
    service.set("'certificate': 'wrong_host'");
    EXPECT_EQ(call(TWBQ_LIBRARY, "driver_test", &settings),
              "1 [Tarnwick][ZizUruda ZURO Dazaro]General error: Failed to connect to "
              "oauth2.googleapis.com");
}

TEST_F(Login, TheSetupToolGetsARefreshTokenThatWorks) {
    // This library has no client of its own, so the call returns at once with the names of the
    // missing keys, and no browser is needed.
    EXPECT_THAT(call(TWBQ_LIBRARY, "driver_authenticate", nullptr),
                HasSubstr("Consumer_Key and Consumer_Secret"));
    const auto authenticate = [] {
        return call(TWBQ_LIBRARY_WITH_CLIENT, "driver_authenticate", nullptr);
    };
    // This reply serves a single request: the login after the next one gets its token without any
    // reset.
    service.reply(token_call, "{}", 400);
    EXPECT_THAT(with_browser(authenticate),
                testing::MatchesRegex("1 .*connection: Unexpected response 400"));

    const std::string result = with_browser(authenticate);
    ASSERT_THAT(result, testing::StartsWith("0 "));
    EXPECT_THAT(invitation, HasSubstr("&response_type=code&access_type=offline&prompt=consent&"));
    bq_setup_settings settings{};
    // Skips the "0 " that call() puts before the message, which on success is the token itself.
    std::strcpy(settings.refresh_token, result.c_str() + 2);
    EXPECT_THAT(call(TWBQ_LIBRARY_WITH_CLIENT, "driver_test", &settings),
                testing::StartsWith("0 Connected"));

    // A refresh token is what the setup tool is for.
    consent_page = without_consent;
    // The same answer is enough for a connection, but here it has to be an error.
    EXPECT_THAT(with_browser(authenticate),
                testing::MatchesRegex("1 .*connection: Zero length refresh token returned"));
}

// The README's lines, with the library that this build made in place of the installed one.
TEST_F(Login, TheReadmesLinesGetARefreshToken) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "Python cannot load a library built with the address sanitizer";
#endif
    const std::string readme = read_file(TWBQ_README), installed = "/usr/local/lib/libtwbq.so";
    const std::size_t call = readme.find("driver_authenticate(None");
    ASSERT_NE(call, readme.npos);
    const std::string_view fence = "```python\n";
    // Searches backwards from the call for the opening fence, then forwards for the closing one,
    // so other code blocks in the README do not matter.
    const std::size_t start = readme.rfind(fence, call) + fence.size();
    std::string lines = readme.substr(start, readme.find("```", call) - start);
    ASSERT_NE(lines.find(installed), lines.npos);
    const std::string script = scratch_directory() / "authenticate.py";
    write_file(script,
               lines.replace(lines.find(installed), installed.size(), TWBQ_LIBRARY_WITH_CLIENT));

    process python({"python3", script}, SIGTERM);
    const std::string prompt = "Connect a web browser to: ";
    std::string line;
    while (!(line = python.read_line()).starts_with(prompt)) continue;
    // The script is a process of its own whose output is read directly, so browse() is enough and
    // standard output stays untouched.
    browse(line.substr(prompt.size()));
    while ((line = python.read_line()).empty()) continue;
    ASSERT_THAT(line, testing::StartsWith("1//refresh-"));
    // The printed token is tried out in a connection, which shows more than its prefix can.
    EXPECT_EQ(db.open("Consumer_Key=" + service["client_id"] +
                      ";Consumer_Secret=" + service["client_secret"] +
                      ";Project_Id=demo-project;Dataset=shop;Refresh_Token=" + line),
              "ok")
        << db.message();
    EXPECT_EQ(statement(db).query("SELECT COUNT(*) FROM orders"), "3");
}

}  // namespace
}  // namespace twbq::test
