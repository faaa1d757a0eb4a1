/*
 * Makes the service, or a silent socket, stop answering at different points and checks that the
 * matching time-out or a cancel ends the call soon enough and with the right SQLSTATE. Waits
 * covers connected statements, with calls to be cancelled started on a second thread, and
 * LoginWaits covers opening the connection. Most checks go through within, which returns the
 * outcome and adds the elapsed time if the limit was passed, so a late end fails the same
 * comparison as a wrong one. Scripted faults are used up by the request they hit unless they are
 * told to repeat.
 */
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "support/fixtures.h"
#include "support/process.h"

namespace twbq::test {
namespace {

using std::chrono::milliseconds;

const std::string add_customer = "INSERT INTO customers (id) VALUES (4)";
const std::string prefix = "[Tarnwick][ZizUruda ZURO Dazaro]";

struct Waits : Connected {
    // The query time-out belongs to the statement and the others to the connection. Zero turns a
    // time-out off, which the tests use to leave a single cause that can end a call.
    void set_timeout(SQLINTEGER attribute, SQLULEN seconds) {
        if (attribute == SQL_ATTR_QUERY_TIMEOUT) {
            SQLSetStmtAttr(stmt, attribute, number(seconds), 0);
        } else {
            SQLSetConnectAttr(db, attribute, number(seconds), 0);
        }
    }

    /// Runs `call` on another thread and cancels it once `ready` has returned. Gives the outcome,
    /// with how long the call went on after the cancel when that was longer than `limit`.
    std::string cancelled(const std::function<SQLRETURN()>& call,
                          const std::function<void()>& ready, milliseconds limit) {
        auto running = std::async(std::launch::async, call);
        ready();
        // The clock starts after ready has returned, so the limit measures the cancel and the end
        // of the call but not the wait before them.
        return within(limit, [&] {
            EXPECT_EQ(SQLCancel(stmt), SQL_SUCCESS);
            return stmt(running.get());
        });
    }

    // One second is enough for the call to reach the stalled request, and shorter than the
    // two-second time-outs used elsewhere.
    std::string cancelled_after_a_second(const std::function<SQLRETURN()>& call) {
        return cancelled(
            call, [] { std::this_thread::sleep_for(1s); }, 2s);
    }

    // Closes what an earlier case left open, since executing over an open cursor is an error. It
    // returns the bare code so that it can run on the second thread, and the caller turns it into
    // an outcome later.
    SQLRETURN run(const std::string& sql) const {
        SQLFreeStmt(stmt, SQL_CLOSE);
        return SQLExecDirect(stmt, ansi(sql), SQL_NTS);
    }

    SQLRETURN list_tables() const {
        SQLFreeStmt(stmt, SQL_CLOSE);
        return SQLTables(stmt, ansi("demo-project"), SQL_NTS, nullptr, 0, nullptr, 0, nullptr, 0);
    }
};

TEST_F(Waits, AStalledReplyEndsWithTheQueryTimeoutOrACancel) {
    for (const std::string fault : {"stall_headers", "stall_body"}) {
        SCOPED_TRACE(fault);
        service.script(query_call, "'fault': '" + fault + "'");
        set_timeout(SQL_ATTR_QUERY_TIMEOUT, 2);
        EXPECT_EQ(within(4s, [&] { return stmt.execute("SELECT 1"); }), "error HYT00");
        // With the time-out off, nothing but the cancel can end the second stall.
        set_timeout(SQL_ATTR_QUERY_TIMEOUT, 0);

        // The first fault was used up by the call that timed out, so it is queued again.
        service.script(query_call, "'fault': '" + fault + "'");
        EXPECT_EQ(cancelled_after_a_second([&] { return run("SELECT 1"); }), "error HY008");
        EXPECT_EQ(stmt.query("SELECT 1"), "1");  // On a new link.
    }
}

TEST_F(Waits, AJobThatTheServiceHoldsToTheTimeoutIsCancelledOnce) {
    // A cancel that the service does not answer runs out of the connection time-out, and says so
    // after the call's own record.
    const std::tuple<const char*, milliseconds, const char*> cases[] = {
        {"'delay_ms': 0", 4s, "error HYT00"},
        {"'fault': 'stall_headers'", 8s, "error HYT00 01000"},
    };
    for (const auto& [cancel, limit, expected] : cases) {
        SCOPED_TRACE(cancel);
        service.command("reset");
        // The service holds its answer for as long as the request allows, as the real one does.
        service.set("'pending_replies': -1, 'hold_ms': 60000");
        service.script(cancel_call, cancel);
        set_timeout(SQL_ATTR_QUERY_TIMEOUT, 2);
        // The two limits follow from this: an answered cancel ends the call soon after 2 s, within
        // 4 s, while a stalled one adds these 3 s and ends near 5 s, within 8 s.
        set_timeout(SQL_ATTR_CONNECTION_TIMEOUT, 3);
        EXPECT_EQ(within(limit, [&] { return stmt.execute(add_customer); }), expected);
        // Closing has to return at once, which it could not do if it tried the unanswered cancel
        // again.
        EXPECT_EQ(within(1s, [&] { return stmt(SQLFreeStmt(stmt, SQL_CLOSE)); }), "ok");
        EXPECT_EQ(service.requests(cancel_call).size(), 1u);
    }
}

TEST_F(Waits, ACancelOfAKnownJobIsSentOnce) {
    service.set("'pending_replies': -1");
    // The poll for the results hangs in the middle of its body. By then the driver knows the job,
    // so SQLCancel has to do two things: send the job cancel and break off the blocked read.
    service.script(results_call, "'fault': 'stall_body'");
    const auto outcome = cancelled([&] { return run(add_customer); },
                                   [&] { service.await_request(results_call); }, 1500ms);
    EXPECT_EQ(outcome, "error HY008");
    SQLFreeStmt(stmt, SQL_CLOSE);
    EXPECT_EQ(service.requests(cancel_call).size(), 1u);
}

TEST_F(Waits, AJobCancelThatIsNotAnsweredEndsWithinItsBoundAndIsNotSentAgain) {
    // Without any time-out the bound is 5 seconds. Neither closing nor freeing sends it again.
    const std::tuple<SQLULEN, milliseconds, bool> cases[] = {{0, 7s, false}, {1, 3s, true}};
    for (const auto& [connection_timeout, limit, free_handle] : cases) {
        SCOPED_TRACE(connection_timeout);
        service.command("reset");
        service.set("'pending_replies': -1");
        service.script(cancel_call, "'fault': 'stall_headers'");
        set_timeout(SQL_ATTR_CONNECTION_TIMEOUT, connection_timeout);
        // Started by hand rather than through cancelled, which expects SQL_SUCCESS from SQLCancel,
        // whereas here it must return with a warning.
        auto running = std::async(std::launch::async, [&] { return run(add_customer); });
        service.await_request(results_call);
        EXPECT_EQ(within(limit, [&] { return std::to_string(SQLCancel(stmt)); }),
                  std::to_string(SQL_SUCCESS_WITH_INFO));
        // Read before the running call is awaited: that call puts its own record on the same
        // statement when it ends, which is the text checked next.
        EXPECT_THAT(stmt.message(), HasSubstr("The service did not answer the job cancel"));
        await(running);
        EXPECT_EQ(running.get(), SQL_ERROR);
        EXPECT_THAT(stmt.message(), HasSubstr("Operation Canceled"));
        // The two cases let go of the statement in different ways, by closing the cursor or by
        // freeing the handle, and neither may wait for the service.
        const auto release = [&, free_handle] {
            return free_handle ? SQLFreeHandle(SQL_HANDLE_STMT, stmt)
                               : SQLFreeStmt(stmt, SQL_CLOSE);
        };
        EXPECT_EQ(within(1s, [&] { return std::to_string(release()); }), "0");
        EXPECT_EQ(service.requests(cancel_call).size(), 1u);
    }
    // The last case freed the handle, so the fixture gets a new one to work with and release.
    SQLAllocHandle(SQL_HANDLE_STMT, db, &stmt.handle);
}

TEST_F(Waits, EndlessPagesEndWithTheirTimeoutOrACancel) {
    service.set("'max_page_rows': 1");
    // Each reply comes promptly but holds no rows and points to another page. No single request is
    // slow, so the time-out must cover the whole run of pages and not start afresh with each.
    service.script(page_call,
                   "'reply': {'json': {'jobComplete': true, 'pageToken': 'more'}}, "
                   "'times': -1");
    service.script("/datasets", "'reply': {'json': {'nextPageToken': 'more'}}, 'times': -1");
    const auto next_row = [&] {
        EXPECT_EQ(stmt(run("SELECT n FROM UNNEST(GENERATE_ARRAY(1, 3)) AS n")), "ok");
        // The first row came with the reply to the query. The second fetch is the one that asks
        // for pages without end.
        EXPECT_EQ(SQLFetch(stmt), SQL_SUCCESS);
        return SQLFetch(stmt);
    };
    const auto listing = [&] { return list_tables(); };
    const std::tuple<const char*, std::function<SQLRETURN()>, SQLINTEGER, const char*> cases[] = {
        {"fetch", next_row, SQL_ATTR_QUERY_TIMEOUT, "error HYT00"},
        {"fetch", next_row, SQL_ATTR_CONNECTION_TIMEOUT, "error HYT01"},
        {"catalog", listing, SQL_ATTR_QUERY_TIMEOUT, "error HYT00"},
        {"catalog", listing, SQL_ATTR_CONNECTION_TIMEOUT, "error HYT01"},
    };
    for (const auto& [name, call, attribute, expected] : cases) {
        SCOPED_TRACE(name);
        set_timeout(attribute, 2);
        EXPECT_EQ(within(4s, [&] { return stmt(call()); }), expected);
        // The whole text is compared, so a second diagnostic record would fail the test as well.
        EXPECT_EQ(stmt.message(), attribute == SQL_ATTR_QUERY_TIMEOUT
                                      ? prefix + "Timeout expired: Timeout Expired\n"
                                      : prefix + "Connection timeout expired\n");
        set_timeout(attribute, 0);
    }
    EXPECT_EQ(cancelled_after_a_second(next_row), "error HY008");
    EXPECT_EQ(cancelled_after_a_second(listing), "error HY008");
    // The endless replies repeat without limit, so they have to be taken away before an ordinary
    // query is run.
    service.command("unscript");
    EXPECT_EQ(stmt.query("SELECT 1"), "1");
}

TEST_F(Waits, AStalledListingEndsWithTheQueryTimeout) {
    service.script("/datasets", "'fault': 'stall_headers'");
    set_timeout(SQL_ATTR_QUERY_TIMEOUT, 2);
    EXPECT_EQ(within(4s, [&] { return stmt(list_tables()); }), "error HYT00");
}

TEST_F(Waits, ATimeoutOrACancelInsideARowsetFailsTheFetchAndLeavesTheRowsetToCome) {
    // Pages of two rows against a rowset of three: rows 1 and 2 are at hand when the fetch has to
    // wait for the page with row 3.
    service.set("'max_page_rows': 2");
    SQLINTEGER values[3] = {};
    SQLUSMALLINT statuses[3];
    SQLULEN fetched = 0;
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, number(3), 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, statuses, 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    SQLBindCol(stmt, 1, SQL_C_SLONG, values, 0, nullptr);
    // Every row's text is cut, and says so, but only in the rowset that the application gets.
    char texts[3][1];
    // One byte holds just the terminator, so each text is truncated and gives an 01004.
    SQLBindCol(stmt, 2, SQL_C_CHAR, texts, 1, nullptr);
    const auto fetch = [&] { return SQLFetch(stmt); };
    // The second page, with the third row of the first rowset, stalls; no time-out is SQLCancel.
    const std::pair<std::optional<SQLINTEGER>, const char*> stops[] = {
        {SQL_ATTR_QUERY_TIMEOUT, "error HYT00"},
        {SQL_ATTR_CONNECTION_TIMEOUT, "error HYT01"},
        {std::nullopt, "error HY008"},
    };
    for (const auto& [attribute, expected] : stops) {
        SCOPED_TRACE(expected);
        ASSERT_EQ(stmt(run("SELECT n, REPEAT('x', n) FROM UNNEST(GENERATE_ARRAY(1, 5)) AS n")),
                  "ok");
        // Requests add up over the cases, so the wait below must be for one more than were counted
        // before, or it would return for an old page.
        const std::size_t pages = service.requests(page_call).size();
        service.script(page_call, "'fault': 'stall_headers'");
        // 9 marks the buffers as untouched. A fetch that fails as a whole must leave both the
        // statuses and the count as they were.
        std::fill(std::begin(statuses), std::end(statuses), 9);
        fetched = 9;
        if (!attribute) {
            EXPECT_EQ(cancelled(
                          fetch, [&] { service.await_request(page_call, pages + 1); }, 2s),
                      expected);
        } else {
            set_timeout(*attribute, 2);
            EXPECT_EQ(within(4s, [&] { return stmt(fetch()); }), expected);
            set_timeout(*attribute, 0);
        }
        EXPECT_EQ(fetched, 9u);
        EXPECT_THAT(statuses, ElementsAre(9, 9, 9));
        // The driver manager takes a cancel for a close of the cursor (see the thread tests).
        if (!attribute) continue;

        // Once the page comes, the same rowset, and then the rest.
        EXPECT_EQ(stmt(fetch()), "info 01004 01004 01004");
        // The two rows read before the stall were put back, not lost, and their warnings appear
        // once, with the rowset that is delivered.
        EXPECT_EQ(stmt.row_numbers(), "1 2 3");
        EXPECT_EQ(fetched, 3u);
        EXPECT_THAT(values, ElementsAre(1, 2, 3));
        EXPECT_THAT(statuses, testing::Each(SQL_ROW_SUCCESS_WITH_INFO));
        EXPECT_EQ(stmt(fetch()), "info 01004 01004");
        EXPECT_EQ(stmt.row_numbers(), "1 2");
        EXPECT_EQ(fetched, 2u);
        // The last rowset has two rows, so the third value is still the 3 of the rowset before.
        EXPECT_THAT(values, ElementsAre(4, 5, 3));
        EXPECT_EQ(stmt(fetch()), "no data");
    }
}

TEST_F(Waits, ACancelOrTheQueryTimeoutEndsTheDescriptionOfTheParameters) {
    ASSERT_EQ(stmt.prepare("SELECT name FROM customers WHERE id = ?"), "ok");
    SQLINTEGER id = 1;
    SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, nullptr);
    // The parameters are described by a dry run on a statement of the driver's own.
    const auto stall_the_dry_run = [&] {
        // The match on the body stalls the dry run alone, and the real execution, sent to the same
        // path, would go through.
        service.command("script",
                        "'match': {'path': '/queries$', 'body': 'dryRun'}, "
                        "'fault': 'stall_headers'");
    };
    stall_the_dry_run();
    EXPECT_EQ(cancelled_after_a_second([&] { return SQLExecute(stmt); }), "error HY008");
    stall_the_dry_run();
    set_timeout(SQL_ATTR_QUERY_TIMEOUT, 2);
    EXPECT_EQ(within(4s, [&] { return stmt(SQLExecute(stmt)); }), "error HYT00");
    set_timeout(SQL_ATTR_QUERY_TIMEOUT, 0);
    // A description that was broken off is not kept as a result: this execution asks again and
    // succeeds.
    EXPECT_EQ(stmt(SQLExecute(stmt)), "ok");
}

TEST_F(Waits, TheQueryTimeoutEndsTheDescriptionOfAPreparedText) {
    service.command("script",
                    "'match': {'path': '/queries$', 'body': 'dryRun'}, 'fault': 'stall_headers'");
    set_timeout(SQL_ATTR_QUERY_TIMEOUT, 2);
    EXPECT_EQ(within(4s, [&] { return stmt.prepare("SELECT name FROM customers"); }),
              "error HYT00");
    // The same text is prepared with the time-out still set, so the earlier failure has left
    // nothing behind on the statement.
    EXPECT_EQ(stmt.prepare("SELECT name FROM customers"), "ok");
}

using LoginWaits = WithService;

TEST_F(LoginWaits, AStalledTokenOrDiscoveryEndsWithTheLoginTimeout) {
    SQLSetConnectAttr(db, SQL_ATTR_LOGIN_TIMEOUT, number(2), 0);
    const std::pair<std::string, std::string> stalls[] = {
        {token_call, usual()},
        {"/datasets", route() + key_file()},  // No dataset, so one is looked for.
    };
    for (const auto& [path, keys] : stalls) {
        SCOPED_TRACE(path);
        // A delay of 10 s lies well beyond the 2 s time-out and the 4 s limit, so waiting for the
        // answer cannot pass.
        service.script(path, "'delay_ms': 10000");
        EXPECT_EQ(within(4s, [&] { return db.open(keys); }), "error HYT00");
        EXPECT_THAT(db.message(), HasSubstr("Login timeout expired"));
    }
    EXPECT_EQ(db.open(usual()), "ok");
}

/// A loopback port where nothing is ever answered. Without room, no link to it can even be made:
/// one that nobody accepts fills its queue, and the kernel drops what comes next.
struct silent_port {
    // The port is left at 0 for the kernel to choose. It has to be read back with getsockname
    // before the filler can connect to it.
    explicit silent_port(bool room) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        bind(listener, reinterpret_cast<const sockaddr*>(&address), size);
        // With a backlog of 0 Linux still queues one link, which the filler takes. The next
        // attempt gets no answer and hangs in connect.
        listen(listener, room ? 8 : 0);
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
        if (!room) filler = connect_to_port(port);
    }
    ~silent_port() {
        close(filler);
        close(listener);
    }
    // The object owns two descriptors that its destructor closes, and a copy would close them a
    // second time.
    silent_port(const silent_port&) = delete;

    int listener = socket(AF_INET, SOCK_STREAM, 0);
    int filler = -1;
    int port = 0;
};

TEST_F(LoginWaits, AStalledConnectOrHandshakeEndsWithTheLoginTimeout) {
    SQLSetConnectAttr(db, SQL_ATTR_LOGIN_TIMEOUT, number(2), 0);
    // Without room the plain connect itself hangs. With room the link is made, but the https
    // scheme starts a TLS handshake to which nobody replies.
    for (const auto& [room, scheme] : {std::pair(false, ""), std::pair(true, "https://")}) {
        SCOPED_TRACE(scheme);
        const silent_port proxy(room);
        const std::string keys =
            "Proxy="s + scheme + "127.0.0.1:" + std::to_string(proxy.port) + ";" + key_file();
        EXPECT_EQ(within(4s, [&] { return db.open(keys); }), "error HYT00");
        EXPECT_THAT(db.message(), HasSubstr("Login timeout expired"));
    }
}

}  // namespace
}  // namespace twbq::test
