/*
 * Runs statements against the scripted service and checks how its replies turn into columns, row
 * counts, rowsets and diagnostics. A test typically queues replies or faults for a kind of
 * request, executes through stmt, then compares a compact outcome such as "info 22003 01S07" and
 * looks at the requests the service recorded. Queued replies are used up in order, whereas an
 * option given to set stays in force until it is changed. Where a running call is cancelled, it
 * runs on a second thread while the main thread calls SQLCancel.
 */
#include <future>

#include "support/fixtures.h"

namespace twbq::test {
namespace {

std::string count_to(int last) {
    return "SELECT n FROM UNNEST(GENERATE_ARRAY(1, " + std::to_string(last) + ")) AS n";
}

// Gives the rows of count_to in the form that stmt.query returns them, joined by semicolons:
// numbers_to(3) is "1;2;3".
std::string numbers_to(int last) {
    std::string rows = "1";
    for (int n = 2; n <= last; ++n) (rows += ';') += std::to_string(n);
    return rows;
}

// The slash and the question mark are reserved in URLs, so these ids show whether the driver
// escapes them when it builds a path.
const std::string job = "'jobReference': {'projectId': 'p/q', 'jobId': 'j?k', 'location': 'EU'}";
const std::string one_column = "'schema': {'fields': [{'name': 'n', 'type': 'INTEGER'}]}";
const std::string add_customer = "INSERT INTO customers (id) VALUES (4)";

using Query = Connected;

TEST_F(Query, SendsTheTextWholeAndReportsWhatTheServiceSays) {
    // The emoji is a surrogate pair in UTF-16 and must arrive as one four-byte UTF-8 character,
    // not as two halves.
    ASSERT_EQ(stmt(SQLExecDirectW(stmt, wide(u"SELECT 'ħ😀' AS `é`"), SQL_NTS)), "ok");
    // The whole body is compared, so a setting that is added, dropped or renamed fails here.
    EXPECT_EQ(sent(""), R"({"defaultDataset":{"datasetId":"shop","projectId":"demo-project"},)"
                        R"("formatOptions":{"useInt64Timestamp":false},"maxResults":1000,)"
                        R"("query":"SELECT 'ħ😀' AS `é`","useLegacySql":false})");
    EXPECT_EQ(stmt.fetch_all(), "ħ😀");
    EXPECT_EQ(stmt.execute("SELECT `größe` FROM orders"), "error HY000");
    EXPECT_THAT(stmt.message(),
                HasSubstr("Unexpected response error <400: Unrecognized name: größe"));
    // Each reply breaks at a later stage: an error status with a page, one with no body, a body
    // that is not JSON, and JSON that lacks a schema.
    const std::pair<const char*, const char*> replies[] = {
        {"'status': 404, 'body': '<html>'", "error connect <code:404 [Not Found]>"},
        {"'status': 502, 'body': ''", "Unexpected response 502"},
        {"'body': '{'", "failed to decode result"},
        {"'json': {'jobComplete': true}", "failed to extract schema"},
    };
    for (const auto& [reply, text] : replies) {
        service.script(query_call, "'reply': {"s + reply + "}");
        EXPECT_EQ(stmt.execute("SELECT 1"), "error HY000");
        EXPECT_THAT(stmt.message(), HasSubstr(text));
    }
}

TEST_F(Query, PrepareDescribesOnceByADryRun) {
    ASSERT_EQ(stmt.prepare("SELECT * FROM every_type"), "ok");
    std::string described;
    for (SQLUSMALLINT column = 1; column <= stmt.columns(); ++column) {
        char name[8];
        SQLSMALLINT type = 0, digits = 0;
        // Starts from an impossible size, so that a call which leaves it unset shows up in the
        // text.
        SQLULEN size = ~0UL;
        SQLDescribeCol(stmt, column, ansi(name), sizeof name, nullptr, &type, &size, &digits,
                       nullptr);
        described +=
            (std::ostringstream() << name << ':' << type << ',' << size << ',' << digits << ' ')
                .str();
    }
    EXPECT_EQ(
        described,
        "id:-5,19,0 s:-9,16384,0 b:-3,16384,0 i:-5,19,0 f:8,15,0 ok:-7,1,0 n:2,38,9 bn:2,76,38 "
        "d:91,10,0 t:92,8,0 dt:93,26,6 ts:93,19,0 g:-9,16384,0 j:-9,16384,0 r:-10,2147483647,0 "
        "a:-10,2147483647,0 ");
    SQLLEN octets = -1, display = -1;
    char16_t type_name[16];
    SQLColAttribute(stmt, 2, SQL_DESC_OCTET_LENGTH, nullptr, 0, nullptr, &octets);
    SQLColAttribute(stmt, 1, SQL_DESC_DISPLAY_SIZE, nullptr, 0, nullptr, &display);
    // The buffer length is in bytes, not characters. Column 11 is dt, whose type code 93 is also
    // that of ts, so the type name is what tells them apart.
    SQLColAttributeW(stmt, 11, SQL_DESC_LOCAL_TYPE_NAME, type_name, sizeof type_name, nullptr,
                     nullptr);
    // 16384 characters of two bytes each.
    EXPECT_EQ(octets, 32768);
    EXPECT_EQ(display, 20);  // An INT64 has 19 digits and a sign.
    EXPECT_EQ(std::u16string(type_name), u"DATETIME");
    EXPECT_EQ(sent("dryRun"), "true");
    // The descriptions and attributes above were answered from the one dry run, without a further
    // request.
    EXPECT_EQ(service.requests(query_call).size(), 1u);
}

TEST_F(Query, TheReplyDecidesWhatTheResultIs) {
    // Executes before it reads the shape, so the pair holds what the reply made of the statement
    // and not just what the prepare predicted. A row count of -1 means that none is known.
    const auto shape = [&](const std::string& sql) {
        EXPECT_EQ(stmt.prepare(sql), "ok") << stmt.message();
        EXPECT_EQ(stmt(SQLExecute(stmt)), "ok") << stmt.message();
        return std::pair(stmt.columns(), stmt.row_count());
    };
    EXPECT_EQ(shape("SELECT * FROM orders"), std::pair(4, 3L));
    EXPECT_EQ(shape(add_customer), std::pair(0, 1L));
    // An empty result is still a result: it keeps its column, which sets it apart from a statement
    // that returns no rows by nature.
    EXPECT_EQ(shape("WITH o AS (SELECT id FROM orders WHERE FALSE) SELECT * FROM o"),
              std::pair(1, 0L));
    EXPECT_EQ(shape("-- tidy up\nDELETE FROM orders WHERE id > 10"), std::pair(0, 2L));
    EXPECT_EQ(shape("ALTER TABLE orders ADD COLUMN note STRING"), std::pair(0, -1L));
    EXPECT_EQ(shape("CREATE TABLE fresh (a INT64)"), std::pair(0, -1L));
    // The affected-row count outweighs the schema sent along with it, so no columns appear. Five
    // billion exceeds 32 bits and would be cut in a narrower counter.
    service.reply(query_call,
                  "{'jobComplete': true, 'numDmlAffectedRows': '5000000000', " + one_column + "}");
    ASSERT_EQ(stmt.execute("MERGE t USING s ON TRUE WHEN MATCHED THEN DELETE"), "ok");
    EXPECT_EQ(std::pair(stmt.columns(), stmt.row_count()), std::pair(0, 5'000'000'000L));
    next_result("INTEGER", {"'7'"});
    EXPECT_EQ(stmt.query("DECLARE x INT64 DEFAULT 7; SELECT x"), "7");
}

TEST_F(Query, ReadsPageAfterPageUpToTheRowLimit) {
    EXPECT_EQ(stmt.query(count_to(2500)), numbers_to(2500));
    // The reply to the query brings the first 1000 rows, and two page requests bring 1000 and 500.
    EXPECT_EQ(service.requests(page_call).size(), 2u);
    SQLSetStmtAttr(stmt, SQL_ATTR_MAX_ROWS, number(1500), 0);
    EXPECT_EQ(stmt.query(count_to(2500)), numbers_to(1500));

    service.reply(query_call,
                  "{'jobComplete': true, 'pageToken': 'a', " + job + ", " + one_column + "}");
    // A page without rows but with a token is not the end. The driver has to go on with 'b c' to
    // reach the row 9, whose page has no token.
    service.reply(page_call, "{'pageToken': 'b c', 'rows': []}");
    service.reply(page_call, "{'rows': [{'f': [{'v': '9'}]}]}");
    EXPECT_EQ(stmt.query("SELECT 1"), "9");
    EXPECT_THAT(service.last_request(page_call)["target"].text(),
                testing::EndsWith(
                    "/projects/p%2Fq/queries/j%3Fk?pageToken=b%20c&location=EU&maxResults=1000"));
}

TEST_F(Query, AsksForEveryReplyCompressed) {
    const auto trace = scratch_directory() / "gzip.log";
    reconnect("Logging=4;LogFile=" + trace.string());
    EXPECT_EQ(stmt.query(count_to(1500)), numbers_to(1500));
    for (const json& request : service.requests("^(/|https://)")) {
        EXPECT_EQ(request["headers/user-agent"].text(), "twHttp/1.0 (gzip)")
            << request["target"].text();
        EXPECT_EQ(request["headers/accept-encoding"].text(), "gzip");
    }
    // Keeps the loop above from passing for want of requests: tokens were fetched, and 1500 rows
    // need one page after the first 1000.
    EXPECT_THAT(service.requests(token_call), Not(testing::IsEmpty()));
    EXPECT_EQ(service.requests(page_call).size(), 1u);
    const std::string log = read_file(trace);
    std::filesystem::remove(trace);
    EXPECT_THAT(log, HasSubstr("GZIP data, inflating"));
}

TEST_F(Query, APageThatCannotBeReadIsNeverTheEnd) {
    service.set("'max_page_rows': 2");
    SQLINTEGER values[3];
    SQLUSMALLINT statuses[3];
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, number(3), 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, statuses, 0);
    SQLBindCol(stmt, 1, SQL_C_SLONG, values, 0, nullptr);
    ASSERT_EQ(stmt.execute(count_to(5)), "ok");
    // Three page requests in a row go wrong: a damaged body, a job reported as incomplete and an
    // empty object. The fourth gets a real page.
    service.script(page_call, "'fault': 'bad_gzip'");
    service.reply(page_call, "{'jobComplete': false}");
    service.reply(page_call, "{}");
    // Rows 1 and 2 came with the reply to the query, so the failure while looking for row 3 is a
    // warning on a partly filled rowset. The next two fetches have no row to give and are errors.
    EXPECT_EQ(stmt(SQLFetch(stmt)), "info 08S01");
    EXPECT_EQ(stmt.row_numbers(), "-1");  // The page's failure, not a row's.
    EXPECT_THAT(statuses, ElementsAre(SQL_ROW_SUCCESS, SQL_ROW_SUCCESS, SQL_ROW_ERROR));
    EXPECT_EQ(stmt(SQLFetch(stmt)), "error HY000");
    EXPECT_EQ(stmt(SQLFetch(stmt)), "error HY000");
    EXPECT_EQ(stmt(SQLFetch(stmt)), "ok");
    // Nothing was skipped by the failures: the rowset starts at row 3 and spans two pages, 3 and
    // 4, then 5.
    EXPECT_THAT(values, ElementsAre(3, 4, 5));
    EXPECT_EQ(stmt(SQLFetch(stmt)), "no data");
}

TEST_F(Query, FillsColumnWiseRowsetsAndReportsEachRow) {
    // The zeros show which entries stay unwritten: the row that overflows and the value of the
    // null.
    SQLSMALLINT values[4] = {};
    SQLLEN lengths[4] = {};
    SQLUSMALLINT statuses[4];
    SQLULEN fetched = ~0UL;
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, number(4), 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, statuses, 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    SQLBindCol(stmt, 1, SQL_C_SSHORT, values, 0, lengths);
    SQLBindCol(stmt, 2, SQL_C_SSHORT, number(1), 0, nullptr);  // Beyond the result: never touched.
    // The rowset holds four rows: 1 fits, 99999 exceeds the 32767 of a short (22003), 3.5 loses
    // its fraction (01S07) and null sets just the length. The 5 is left for the second fetch.
    next_result("NUMERIC", {"'1'", "'99999'", "'3.5'", "null", "'5'"});
    ASSERT_EQ(stmt.execute("SELECT 1"), "ok");
    // A row that cannot be read is an error of its own, and the rows after it are read.
    EXPECT_EQ(stmt(SQLFetch(stmt)), "info 22003 01S07");
    EXPECT_EQ(stmt.row_numbers(), "2 3");
    EXPECT_THAT(statuses, ElementsAre(SQL_ROW_SUCCESS, SQL_ROW_ERROR, SQL_ROW_SUCCESS_WITH_INFO,
                                      SQL_ROW_SUCCESS));
    EXPECT_EQ(fetched, 4u);
    EXPECT_THAT(values, ElementsAre(1, 0, 3, 0));
    EXPECT_THAT(lengths, ElementsAre(2, 0, 2, SQL_NULL_DATA));
    EXPECT_EQ(stmt(SQLFetch(stmt)), "ok");
    EXPECT_THAT(statuses,
                ElementsAre(SQL_ROW_SUCCESS, SQL_ROW_NOROW, SQL_ROW_NOROW, SQL_ROW_NOROW));
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(values[0], 5);
    // Where every row that was read fails, so does the fetch.
    next_result("INTEGER", {"'40000'", "'50000'"});
    ASSERT_EQ(stmt.execute("SELECT 1"), "ok");
    EXPECT_EQ(stmt(SQLFetch(stmt)), "error 22003 22003");
    EXPECT_THAT(statuses, ElementsAre(SQL_ROW_ERROR, SQL_ROW_ERROR, SQL_ROW_NOROW, SQL_ROW_NOROW));
    // Rows that failed count as fetched, since they were read and the cursor has moved past them.
    EXPECT_EQ(fetched, 2u);
}

TEST_F(Query, FillsPackedRowWiseRowsetsAtAnOffset) {
    // Packed, a row takes 15 + 8 + 8 = 31 bytes, so the numbers of most rows are unaligned and the
    // driver must step by exactly the bound size.
    struct [[gnu::packed]] row {
        char name[15];
        SQLLEN length;
        SQLBIGINT id;
    } rows[4] = {};
    char* const base = reinterpret_cast<char*>(rows);
    // The offset is added to the bound addresses at fetch time. One row of 31 bytes moves the
    // three fetched rows to rows[1] to rows[3].
    SQLLEN offset = sizeof(row);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_BIND_TYPE, number(sizeof(row)), 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_BIND_OFFSET_PTR, &offset, 0);
    // SQLExtendedFetch takes its rowset size from this attribute, not from
    // SQL_ATTR_ROW_ARRAY_SIZE, which serves SQLFetch.
    SQLSetStmtAttr(stmt, SQL_ROWSET_SIZE, number(3), 0);
    SQLBindCol(stmt, 1, SQL_C_SBIGINT, base + offsetof(row, id), 0, nullptr);
    SQLBindCol(stmt, 2, SQL_C_CHAR, base, sizeof row::name,
               reinterpret_cast<SQLLEN*>(base + offsetof(row, length)));
    ASSERT_EQ(stmt.execute("SELECT id, name FROM customers ORDER BY id"), "ok");
    SQLULEN fetched = 0;
    SQLUSMALLINT statuses[3];
    EXPECT_EQ(stmt(SQLExtendedFetch(stmt, SQL_FETCH_NEXT, 0, &fetched, statuses)), "ok");
    EXPECT_EQ(fetched, 3u);
    std::ostringstream shown;
    // The unary plus copies the packed members, so that no reference to an unaligned number is
    // formed.
    for (const row& each : rows) shown << +each.id << each.name << +each.length << ';';
    // The leading "00;" is rows[0], left untouched. Lengths count UTF-8 bytes: 山田 太郎 is 4 × 3 + 1
    // = 13, which with its terminator still fits in 15.
    EXPECT_EQ(shown.str(), "00;1Ada Lovelace12;2Zoë Müller12;3山田 太郎13;");
}

TEST_F(Query, PollsUntilTheJobIsComplete) {
    reconnect("HPTimestamp=1");
    service.set("'pending_replies': 1, 'max_page_rows': 1");
    // In microseconds this date is about 2.2e17, beyond the 2^53 up to which a double holds every
    // integer, so the final 1 would be lost on the way through one.
    EXPECT_EQ(stmt.query("SELECT TIMESTAMP '9000-01-01 00:00:00.000001' FROM orders WHERE id < 12"),
              "9000-01-01 00:00:00.000001;9000-01-01 00:00:00.000001");
    EXPECT_EQ(stmt(SQLCancel(stmt)), "ok");  // Idle: it must not fail what comes next.
    EXPECT_EQ(stmt.execute(add_customer), "ok");
    EXPECT_EQ(std::pair(stmt.columns(), stmt.row_count()), std::pair(0, 1L));
    EXPECT_EQ(service.requests(cancel_call).size(), 0u);
}

TEST_F(Query, TimesOutOnlyWhenTheTimeIsUp) {
    service.set("'pending_replies': 1");
    SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT, number(500), 0);
    EXPECT_EQ(stmt.query("SELECT 1"), "1");
    // Its answer must come back within the time-out, of which the call has used a little.
    EXPECT_THAT(std::stoi(sent("timeoutMs")),
                testing::AllOf(testing::Le(498000), testing::Gt(497000)));
    service.set("'pending_replies': -1");
    SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT, number(1), 0);
    EXPECT_EQ(within(3s, [&] { return stmt.execute("SELECT 1"); }), "error HYT00");
    SQLFreeStmt(stmt, SQL_CLOSE);
    // The time-out itself cancelled the job, and closing the statement did not do so again.
    EXPECT_EQ(service.requests(cancel_call).size(), 1u);
}

struct Cancel : Connected {
    /// Cancels an endless INSERT once the given request has arrived; gives both outcomes.
    std::string cancel_after(const std::string& request) {
        service.set("'pending_replies': -1");
        auto running = std::async(std::launch::async,
                                  [&] { return SQLExecDirect(stmt, ansi(add_customer), SQL_NTS); });
        // Cancelling before the request has arrived could find the statement idle, and then the
        // endless job would run on.
        service.await_request(request);
        const SQLRETURN cancelled = SQLCancel(stmt);
        await(running);
        // The diagnostics are read here, after the call is over, because the other thread works on
        // the same statement until then.
        return std::to_string(cancelled) + " " + stmt(running.get());
    }
};

TEST_F(Cancel, StopsARunningJobFromAnotherThread) {
    EXPECT_THAT(cancel_after(results_call), testing::StartsWith("0 error HY008"));
    // The cancel cannot use the link on which the running call waits, and this header says that
    // its own is not kept.
    EXPECT_EQ(service.requests(cancel_call).at(0)["headers/connection"].text(), "close");
    service.set("'pending_replies': 0");
    EXPECT_EQ(stmt.query("SELECT COUNT(*) FROM customers"), "3");
}

TEST_F(Cancel, ReachesAJobThatWasNotYetKnown) {
    // The answer that names the job is held back, so at the time of SQLCancel there is no id to
    // cancel. The driver must remember the wish and send it once the id is known.
    service.script(query_call, "'delay_ms': 300");
    EXPECT_THAT(cancel_after(query_call), testing::StartsWith("0 error HY008"));
    EXPECT_EQ(service.requests(cancel_call).size(), 1u);
}

TEST_F(Cancel, FailsWhenItCannotBeDelivered) {
    service.set("'pending_replies': -1");
    // The link breaks while the job is polled, so the statement fails with its job still
    // unfinished. That leaves something for the later SQLCancel to stop.
    service.script(results_call, "'fault': 'cut_before'");
    ASSERT_EQ(stmt.execute(add_customer), "error 08S01");
    service.script(cancel_call, "'raw': ''");
    EXPECT_EQ(stmt(SQLCancel(stmt)), "error 08S01");
    SQLFreeStmt(stmt, SQL_CLOSE);  // The cancel has been tried: closing does not send it again.
    EXPECT_EQ(service.requests(cancel_call).size(), 1u);
}

}  // namespace
}  // namespace twbq::test
