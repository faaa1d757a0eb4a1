/*
 * Opens connections to the scripted service and checks where queries then run, what the
 * application is told and what was sent. Credentials, project and dataset come from the connection
 * string, a data source or discovery, and the catalog attribute can move the default dataset
 * before or after connecting. Tests prepare the service's answers first, since these are used up
 * by the calls that follow, and afterwards look at its record of requests. The later tests deal
 * with the renewal of tokens, the reuse of links and the verification of the server.
 */
#include "support/fixtures.h"

namespace twbq::test {
namespace {

struct Connect : WithService {
    // Starts from an empty name, so a failed read gives "" and not stray bytes.
    std::string catalog() const {
        char name[64] = "";
        SQLGetConnectAttr(db, SQL_ATTR_CURRENT_CATALOG, name, sizeof name, nullptr);
        return name;
    }

    /// Where a query now runs: the project that pays, and the default dataset.
    std::string place() { return place(db); }
    // Runs a query and reads its request back from the service's record. The 22 characters cut off
    // are "/bigquery/v2/projects/", so the result looks like "demo-project/queries
    // demo-project.shop". The check for "absent" has to come first, as substr would throw on so
    // short a text.
    std::string place(const connection& on) {
        EXPECT_EQ(statement(on).query("SELECT 1"), "1");
        const json query = service.last_request(query_call);
        if (query["path"].text() == "absent") return "no query";
        return query["path"].text().substr(22) + " " +
               query["json/defaultDataset/projectId"].text() + "." +
               query["json/defaultDataset/datasetId"].text();
    }

    std::string switch_to(const char* project) const {
        return db(SQLSetConnectAttr(db, SQL_ATTR_CURRENT_CATALOG, ansi(project), SQL_NTS));
    }
};

TEST_F(Connect, ByDataSourceWithAKeyFileAtAPathThatIsNotUtf8) {
    // A lone E9 byte is é in Latin-1 but malformed as UTF-8, so the path has to reach the file
    // system byte for byte.
    const auto path = scratch_directory() / "cl\xE9.json";
    std::filesystem::copy(service["key_file"], path);
    const std::string dsn =
        add_data_source(route() + "sakeyfile=" + path.string() + ";Dataset=shop");
    ASSERT_EQ(db(SQLConnect(db, ansi(dsn), SQL_NTS, nullptr, 0, nullptr, 0)), "ok") << db.message();
    EXPECT_EQ(place(), "demo-project/queries demo-project.shop");
    EXPECT_EQ(service.requests(token_call).at(0)["sni"].text(), "oauth2.googleapis.com");
}

TEST_F(Connect, TheStringGoesBeforeTheDataSourceAndComesBackCompleted) {
    const std::string dsn = add_data_source(
        route() + refresh_token() + "Dataset=x;LegacySQL=yes;MaxStringLen=9;HPTimestamp=on");
    // Of two equal keys in the string the first stands, which makes the project other-project and
    // not no. A value from the string also goes before that of the data source, so the dataset is
    // archive and not x.
    ASSERT_EQ(db.open("DSN=" + dsn +
                      ";Project_Id=other-project;Project_Id=no;Dataset=archive;Entropy={a;b};"
                      "LegacySQL=1;LegacySQL=0;MaxStringLen=-1;ExpandEscape=TRUE; BNAsVarchar=1"),
              "ok");
    // The length of -1 is not taken, so the 9 of the data source stands. TRUE comes back as 1, and
    // the braces stay around the value that contains a semicolon.
    EXPECT_EQ(db.completed,
              "DSN=" + dsn + ";CertificateFile=" + service["ca_file"] +
                  ";Entropy={a;b};Proxy=127.0.0.1:" + service["proxy_port"] + ";" +
                  refresh_token() +
                  "Project_Id=other-project;Dataset=archive;MaxStringLen=9;ExpandEscape=1;");
    EXPECT_EQ(place(), "other-project/queries other-project.archive");
}

TEST_F(Connect, SaysWhatIsMissingBeforeSendingAnything) {
    // Writes over the same file each time, so a key must be used before the next one is made.
    const auto key = [](const std::string& content) {
        write_file(scratch_directory() / "key.json", content);
        return "SAKeyFile=" + (scratch_directory() / "key.json").string();
    };
    const auto complaint = [&](const std::string& keys) {
        EXPECT_THAT(db.open(route() + keys), testing::StartsWith("error"));
        return db.message();
    };
    EXPECT_THAT(complaint(""), HasSubstr("refresh_token or Service Account file not specified"));
    EXPECT_THAT(complaint("Refresh_Token=x"), HasSubstr("Consumer_Key and Consumer_Secret"));
    // From here each case gets one step further: the file must open, parse, have the right type,
    // hold the required fields and contain a readable private key. The type is compared without
    // regard to case, since "Service_Account" gets as far as the missing token_uri.
    EXPECT_THAT(complaint("SAKeyFile=/no/such/file"), HasSubstr("unable to open"));
    EXPECT_THAT(complaint(key("not a key")),
                HasSubstr("'" + (scratch_directory() / "key.json").string() +
                          "' is not a service account key: invalid token near 'not'"));
    EXPECT_THAT(complaint(key(R"({"type": "user"})")),
                HasSubstr("expected 'service_account' got 'user'"));
    EXPECT_THAT(
        complaint(key(R"({"type": "Service_Account", "client_email": "a", "private_key": "b"})")),
        HasSubstr("Missing token_uri in SAKeyFile"));
    EXPECT_THAT(
        complaint(key(R"({"type": "service_account", "client_email": "a", "private_key": "b",)"
                      R"("token_uri": "c"})")),
        HasSubstr("Failed to read private key"));
    // The pattern matches any request, so not even a token was asked for.
    EXPECT_EQ(service.requests(".").size(), 0u);
}

TEST_F(Connect, FailsWithoutAUsableToken) {
    // The stale token is placed in front because the first of two equal keys is the one used.
    EXPECT_EQ(db.open("Refresh_Token=stale;" + route() + refresh_token()), "error HY000");
    EXPECT_THAT(db.message(), HasSubstr("Unexpected response fails to connect <invalid_grant: "));
    // A reply without a token, a token with a line break that would start a new header line in
    // later requests, and a reply that is not an object.
    for (const char* reply :
         {"{'token_type': 'Bearer'}", "{'access_token': 'a\\r\\nX: y'}", "[]"}) {
        service.reply(token_call, reply);
        EXPECT_EQ(db.open(usual()), "error HY000") << reply;
    }
}

TEST_F(Connect, DiscoversWhatIsLeftOpenAndSaysSo) {
    // With a refresh token, a dataset without a project is not enough: both are discovered, with
    // two notices. A named project that has a dataset needs only the latter discovered, with one
    // notice; an empty or locked project is replaced altogether. A key file brings its own
    // project, so a dataset alone is enough there, and a dataset in another project gives way to a
    // discovered one.
    const std::tuple<std::string, const char*, const char*> cases[] = {
        {refresh_token() + "Dataset=staging", "info 01000 01000", "demo-project.shop"},
        {refresh_token() + "Project_Id=hidden-project", "info 01000", "hidden-project.extra"},
        {refresh_token() + "Project_Id=empty-project", "info 01000 01000", "demo-project.shop"},
        {refresh_token() + "Project_Id=locked-project", "info 01000 01000", "demo-project.shop"},
        {key_file() + "Dataset=staging", "ok", "demo-project.staging"},
        {key_file() + "Project_Id=demo-project;Dataset=staging", "ok", "demo-project.staging"},
        {key_file() + "Project_Id=other-project;Dataset=archive", "info 01000",
         "demo-project.shop"},
    };
    for (const auto& [keys, expected, where] : cases) {
        EXPECT_EQ(db.open(route() + keys), expected) << keys;
        EXPECT_THAT(place(), testing::EndsWith(where)) << keys;
    }
    // A listing's entry is named by its reference, or else by its "id".
    service.reply("/projects$", "{'projects': [{'id': 'other-project'}]}");
    EXPECT_EQ(db.open(route() + refresh_token()), "info 01000 01000");
    EXPECT_THAT(place(), testing::EndsWith("other-project.archive"));
    // The only project left has no dataset, so discovery has nothing to settle on and connecting
    // fails.
    service.set("'projects': ['empty-project']");
    EXPECT_THAT(db.open(route() + refresh_token()), testing::StartsWith("error"));
    EXPECT_THAT(db.message(), HasSubstr("Unable to find a project id"));
}

TEST_F(Connect, RefusesAProjectThatTheServiceDoesNotKnow) {
    std::string key = read_file(service["key_file"]);
    // Neither text includes the closing quote, which therefore stays in place after the
    // replacement. Were the field not found, replace would throw and no unchanged key would be
    // tested.
    const std::string project = "\"project_id\": \"" + service["project"];
    key.replace(key.find(project), project.size(), "\"project_id\": \"no-such-project");
    write_file(scratch_directory() / "unknown.json", key);
    const std::string asked[] = {refresh_token() + "Project_Id=no-such-project",
                                 "SAKeyFile=" + (scratch_directory() / "unknown.json").string()};
    for (const std::string& keys : asked) {
        EXPECT_EQ(db.open(route() + keys), "error HY000") << keys;
        EXPECT_THAT(db.message(), HasSubstr("<404: Not found: Project no-such-project>")) << keys;
    }
    // A catalog set before connecting cannot be checked at that moment, so the refusal comes from
    // the connecting call.
    connection fresh;
    SQLSetConnectAttr(fresh, SQL_ATTR_CURRENT_CATALOG, ansi("no-such-project"), SQL_NTS);
    EXPECT_EQ(fresh.open(usual()), "error HY000");
    EXPECT_THAT(fresh.message(), HasSubstr("Not found: Project no-such-project"));

    ASSERT_EQ(db.open(usual()), "ok");
    EXPECT_EQ(switch_to("no-such-project"), "error HY000");
    EXPECT_THAT(db.message(), HasSubstr("Not found: Project no-such-project"));
    // The failed switch leaves the former catalog in force.
    EXPECT_EQ(catalog(), "demo-project");
}

TEST_F(Connect, MovesToAnotherProjectOnlyWhenTheServiceHasAnswered) {
    SQLSetConnectAttr(db, SQL_ATTR_CURRENT_CATALOG, ansi("hidden-project"), SQL_NTS);
    ASSERT_EQ(db.open(usual()), "info 01000");
    EXPECT_EQ(catalog(), "hidden-project");
    // Each attempt fails in another way: a server error, a refused token, a cut link and a name
    // that cannot be a project. The query at the end shows that none of them moved the connection,
    // even in part.
    service.reply("/datasets", "{}", 503);
    EXPECT_EQ(switch_to("demo-project"), "error HY000");
    service.reply("/datasets", "{}", 401);
    EXPECT_EQ(switch_to("demo-project"), "error HY000");
    service.script("/datasets", "'fault': 'cut_before'");
    EXPECT_EQ(switch_to("demo-project"), "error 08S01");
    EXPECT_EQ(switch_to(".."), "error HY000");
    EXPECT_EQ(place(), "demo-project/queries hidden-project.extra");
}

TEST_F(Connect, ACatalogSetBeforeConnectingLeavesTheJobsWhereTheyBelong) {
    // The catalog moves only the default dataset, to other-project.archive. The project that pays,
    // and the project and dataset in the completed string, remain those that the keys or discovery
    // gave, so connecting again with that string does not carry the catalog along.
    const std::tuple<std::string, const char*, const char*> cases[] = {
        {key_file() + "Dataset=shop", "Project_Id=demo-project;Dataset=shop;",
         "demo-project/queries other-project.archive"},
        {refresh_token() + "Project_Id=hidden-project", "Project_Id=hidden-project;Dataset=extra;",
         "hidden-project/queries other-project.archive"},
        {refresh_token(), "Project_Id=demo-project;Dataset=shop;",
         "demo-project/queries other-project.archive"},
    };
    for (const auto& [keys, completed, where] : cases) {
        connection fresh;
        SQLSetConnectAttr(fresh, SQL_ATTR_CURRENT_CATALOG, ansi("other-project"), SQL_NTS);
        EXPECT_THAT(fresh.open(route() + keys), testing::StartsWith("info 01000")) << keys;
        EXPECT_THAT(fresh.completed, HasSubstr(completed)) << keys;
        EXPECT_EQ(place(fresh), where) << keys;
    }
}

TEST_F(Connect, RenewsTheTokenWithoutLeavingItsPlace) {
    service.set("'token_lifetime': 30");  // Within the margin: every call renews.
    ASSERT_EQ(db.open(usual()), "ok");
    EXPECT_EQ(switch_to("other-project"), "info 01000");
    EXPECT_EQ(place(), "demo-project/queries other-project.archive");
    const auto grants = service.requests(token_call);
    // One grant for connecting, one for the switch and one for the query in place(). The request
    // for a new token carries no Authorization header, so the old token is not sent with it.
    ASSERT_EQ(grants.size(), 3u);
    EXPECT_EQ(grants.back()["headers/authorization"].text(), "absent");

    const statement stmt(db);
    // This answer serves one request. The failed renewal is reported on the statement that needed
    // it, and the next query asks again and succeeds, so one refusal does not spoil the
    // connection.
    service.reply(token_call, "{'error': 'invalid_grant'}", 400);
    EXPECT_EQ(stmt.execute("SELECT 1"), "error HY000");
    EXPECT_THAT(stmt.message(), HasSubstr("invalid_grant"));
    EXPECT_EQ(stmt.query("SELECT 1"), "1");
}

TEST_F(Connect, KeepsItsLinkUntilItIsClosedOrDue) {
    ASSERT_EQ(db.open(usual()), "ok");
    const statement stmt(db);
    const auto links_after = [&](int queries) {
        while (queries-- > 0) EXPECT_EQ(stmt.query("SELECT 1"), "1");
        // Through the proxy each link begins with a request that names the host and port 443, so
        // counting those counts links. The number is the total since the test began, not that of
        // the latest queries.
        return service.requests("bigquery.*:443$").size();
    };
    // The first 99 queries share the link made while connecting; the next one opens a second.
    EXPECT_EQ(links_after(99), 1u);
    EXPECT_EQ(links_after(1), 2u);
    service.command("close_links");
    // The first query finds the link closed and opens the third, which the second query uses
    // again.
    EXPECT_EQ(links_after(2), 3u);
    service.set("'framing': 'close', 'gzip': false, 'lower_case_headers': true");
    // When the end of a reply is marked by closing, the link cannot be kept. The first query uses
    // up the third link and the second opens the fourth.
    EXPECT_EQ(links_after(2), 4u);
    service.set("'framing': 'length'");
    // The fourth link is gone as well, so a fifth is opened; replies with a length let the second
    // query share it.
    EXPECT_EQ(links_after(2), 5u);
}

TEST_F(Connect, SendsNothingToAServerThatItCannotVerify) {
    const std::pair<const char*, const char*> cases[] = {{"untrusted", "SSL Provider: "},
                                                         {"wrong_host", "does not match host"},
                                                         {"expired", "certificate has expired"}};
    for (const auto& [certificate, reason] : cases) {
        // The round before ended with a successful connection, so its token request has to be
        // cleared before this round counts them.
        service.command("reset");
        service.set("'certificate': '"s + certificate + "'");
        // The value 1 does not turn verification off, whereas yes does, as the end of the round
        // shows.
        EXPECT_THAT(db.open(usual() + "TrustServerCertificate=1"), HasSubstr("08001"));
        EXPECT_THAT(db.message(), HasSubstr(reason));
        EXPECT_EQ(service.requests(token_call).size(), 0u);
        EXPECT_EQ(db.open(usual() + "TrustServerCertificate=yes"), "ok");
    }
}

TEST_F(Connect, WhatOneConnectionTrustsDoesNotReachAnother) {
    ASSERT_EQ(db.open(usual()), "ok");
    // The second connection shares the environment of the first but names no certificate file. If
    // the first had added its authority to something shared by both, this one would connect
    // instead of failing.
    SQLHDBC second = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_DBC, db.environment, &second);
    const std::string dsn =
        add_data_source(key_file() + "Proxy=127.0.0.1:" + service["proxy_port"]);
    EXPECT_EQ(SQLConnect(second, ansi(dsn), SQL_NTS, nullptr, 0, nullptr, 0), SQL_ERROR);
    EXPECT_THAT(messages(SQL_HANDLE_DBC, second), HasSubstr("SSL Provider: "));
    SQLFreeHandle(SQL_HANDLE_DBC, second);
}

TEST_F(Connect, NamesTheSettingThatStopsIt) {
    const std::pair<std::string, const char*> cases[] = {
        {"CertificateFile=/no/such/file", "Loading Certificate file '/no/such/file' failed"},
        {"Cypher=nonsense", "Setting cypher list to 'nonsense' failed"},
        {"PrivateKeyFile=/no/such/key", "Loading Private Key file '/no/such/key' failed"},
        {"Proxy=host:x", "Failed to extract numeric port from 'x'"},
        {"Proxy=http://127.0.0.1*" + std::to_string(unused_port()),
         "OS Error: 'Connection refused'"},
    };
    for (const auto& [key, reason] : cases) {
        // The setting goes in front so that it wins over an equal key in the usual string.
        EXPECT_THAT(db.open(key + ";" + usual()), HasSubstr("08001"));
        EXPECT_THAT(db.message(), HasSubstr(reason));
    }
}

}  // namespace
}  // namespace twbq::test
