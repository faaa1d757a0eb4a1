/*
 * Wraps the ODBC calls that the tests make, so that a result can be compared as one short string.
 * Return codes and their diagnostic records become text, rows become "1|a;2|NULL", and the
 * fixtures add the connection keys that lead to the test's own service. Each program works with an
 * odbc.ini of its own in the scratch directory. Diagnostics are read right after the call they
 * belong to, since the next call on the same handle clears them.
 */
#include "support/fixtures.h"

namespace twbq::test {
namespace {

/// Keeps the machine's own data sources and drivers out of the tests.
const std::filesystem::path& odbc_ini() {
    // Runs once, at the first call. The variables have to be set before the driver manager looks
    // for its files, which is why `connection` calls this before it allocates anything.
    static const std::filesystem::path path = [] {
        const auto file = scratch_directory() / "odbc.ini";
        write_file(file, "");
        write_file(scratch_directory() / "odbcinst.ini", "");
        setenv("ODBCSYSINI", scratch_directory().c_str(), 1);
        setenv("ODBCINI", file.c_str(), 1);
        return file;
    }();
    return path;
}

template <class Use>
void for_each_record(SQLSMALLINT type, SQLHANDLE handle, Use use) {
    // A state has five characters and a NUL. A message longer than the buffer is cut and reported
    // as success with info, which the loop accepts.
    char state[6], text[2048];
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    // Records count from 1, and the first number without a record ends the loop.
    for (SQLSMALLINT i = 1; SQL_SUCCEEDED(SQLGetDiagRec(type, handle, i, ansi(state), &native,
                                                        ansi(text), sizeof text, &length));
         ++i) {
        use(state, text);
    }
}

}  // namespace

std::string outcome(SQLRETURN result, SQLSMALLINT type, SQLHANDLE handle) {
    if (result == SQL_SUCCESS) return "ok";
    if (result == SQL_NO_DATA) return "no data";
    if (result == SQL_NEED_DATA) return "need data";
    if (result == SQL_INVALID_HANDLE) return "invalid handle";
    std::string text = result == SQL_SUCCESS_WITH_INFO ? "info" : "error";
    for_each_record(type, handle, [&](const char* state, const char*) { (text += ' ') += state; });
    return text;
}

std::string messages(SQLSMALLINT type, SQLHANDLE handle) {
    std::string all;
    for_each_record(type, handle, [&](const char*, const char* text) { (all += text) += '\n'; });
    return all;
}

statement::statement(SQLHDBC connection) {
    EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, connection, &handle), SQL_SUCCESS);
}

std::string statement::row_numbers() const {
    std::string all;
    SQLLEN row = 0;
    for (SQLSMALLINT i = 1; SQLGetDiagField(SQL_HANDLE_STMT, handle, i, SQL_DIAG_ROW_NUMBER, &row,
                                            0, nullptr) == SQL_SUCCESS;
         ++i) {
        all += (all.empty() ? "" : " ") + std::to_string(row);
    }
    return all;
}

std::string statement::execute(const std::string& sql) const {
    // Running a statement while its cursor is open is an error in ODBC. Closing does nothing when
    // no cursor is open, so this can be done every time.
    SQLFreeStmt(handle, SQL_CLOSE);
    // The length is given here, while `prepare` passes SQL_NTS, so the tests use both ways of
    // passing a text.
    return (*this)(SQLExecDirect(handle, ansi(sql), static_cast<SQLINTEGER>(sql.size())));
}

std::string statement::prepare(const std::string& sql) const {
    SQLFreeStmt(handle, SQL_CLOSE);
    return (*this)(SQLPrepare(handle, ansi(sql), SQL_NTS));
}

std::string statement::fetch_all() const {
    const int count = columns();
    std::string rows;
    SQLRETURN result;
    // Only plain success goes on. Any other result, even success with info, ends the loop and is
    // appended below unless it is the end of the data.
    for (const char* separator = ""; (result = SQLFetch(handle)) == SQL_SUCCESS; separator = ";") {
        for (SQLUSMALLINT column = 1; column <= count; ++column) {
            rows += column == 1 ? separator : "|";
            char piece[4096];
            SQLLEN length = 0;
            // A long cell comes in pieces of up to 4095 characters and a NUL. `length` is what was
            // left before the call: for 5000 characters it is 5000, of which 4095 are taken, then
            // 905 in the second round. A negative length marks NULL.
            do {
                result = SQLGetData(handle, column, SQL_C_CHAR, piece, sizeof piece, &length);
                // The cursor stays open on this path; the next `execute` or `prepare` closes it.
                if (!SQL_SUCCEEDED(result)) return rows + (*this)(result);
                rows += length < 0 ? "NULL"
                                   : std::string(piece, std::min<size_t>(length, sizeof piece - 1));
            } while (result == SQL_SUCCESS_WITH_INFO);
        }
    }
    // The outcome has to be read before the cursor is closed, as that call clears the records.
    if (result != SQL_NO_DATA) rows += (rows.empty() ? "" : ";") + (*this)(result);
    SQLFreeStmt(handle, SQL_CLOSE);
    return rows;
}

std::string statement::query(const std::string& sql) const {
    const std::string executed = execute(sql);
    // Anything but "ok" is returned as it is, so a query that succeeds with a warning gives "info"
    // and its state, and no rows.
    return executed == "ok" ? fetch_all() : executed;
}

int statement::columns() const {
    SQLSMALLINT count = -1;
    SQLNumResultCols(handle, &count);
    return count;
}

SQLLEN statement::row_count() const {
    // -1 is a count that a driver may report, so -99 shows that none was written.
    SQLLEN count = -99;
    SQLRowCount(handle, &count);
    return count;
}

SQLHDESC statement::descriptor(SQLINTEGER attribute) const {
    SQLHDESC found = SQL_NULL_HDESC;
    SQLGetStmtAttr(handle, attribute, &found, 0, nullptr);
    return found;
}

connection::connection(SQLLEN odbc_version) {
    odbc_ini();
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment);
    // The version has to be set before a connection can be allocated.
    SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, number(odbc_version), 0);
    EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, environment, &handle), SQL_SUCCESS);
}

connection::~connection() {
    // The order matters: a connection must be disconnected before it is freed, and freed before
    // its environment.
    SQLDisconnect(handle);
    SQLFreeHandle(SQL_HANDLE_DBC, handle);
    SQLFreeHandle(SQL_HANDLE_ENV, environment);
}

std::string connection::open(const std::string& keys) {
    // Lets the same handle connect again. On a handle that is not connected this fails, and the
    // result is ignored.
    SQLDisconnect(handle);
    char out[2048] = "";
    SQLSMALLINT length = 0;
    // A data source names its driver in its own section, so only other keys get the path of the
    // library. DSN has to come first to be recognised.
    const std::string text = keys.starts_with("DSN=") ? keys : "DRIVER=" TWBQ_LIBRARY ";" + keys;
    const SQLRETURN result = SQLDriverConnect(handle, nullptr, ansi(text), SQL_NTS, ansi(out),
                                              sizeof out, &length, SQL_DRIVER_NOPROMPT);
    completed = out;
    return (*this)(result);
}

std::string add_data_source(const std::string& lines) {
    // The installer library caches what it has read, so no name is used twice.
    static int count = 0;
    const std::string name = "source" + std::to_string(++count);
    std::string section = lines;
    // "A=1;B=2" becomes two lines of the section, so no value may contain a semicolon.
    std::ranges::replace(section, ';', '\n');
    write_file(odbc_ini(), read_file(odbc_ini()) + "[" + name + "]\nDriver=" TWBQ_LIBRARY "\n" +
                               section + "\n");
    return name;
}

std::string read_trace(const std::filesystem::path& file) {
    constexpr std::size_t characters_at = 60;
    std::string trace = read_file(file);
    // The stream has its own copy of the text, so what the loop appends to `trace` is not read
    // again. Joining the rows lets a search find text that a dump broke across them.
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("     ") && line.size() > characters_at)
            trace += line.substr(characters_at);
    }
    return trace;
}

void expect_no_secret(const std::string& trace, stand_in& service,
                      std::vector<std::string> secrets) {
    for (const json& secret : service.command("secrets")["secrets"].elements())
        secrets.push_back(secret.text());
    // Fails when the service gave hardly any secrets, as the loop would then prove little.
    EXPECT_GT(secrets.size(), 4u);
    for (const std::string& secret : secrets) {
        // A line may have been cut, and an early character percent-encoded: try both ends.
        const std::size_t tail = secret.size() - std::min<std::size_t>(secret.size(), 16);
        // The two searches overlap for short secrets: one of 16 characters or fewer is sought
        // whole both times. For one of 100, they look for the first 60 and the last 16.
        EXPECT_EQ(trace.find(secret.substr(0, 60)), trace.npos) << secret;
        EXPECT_EQ(trace.find(secret.substr(tail)), trace.npos) << secret;
    }
}

std::string WithService::route() const {
    return "Proxy=127.0.0.1:" + service["proxy_port"] + ";CertificateFile=" + service["ca_file"] +
           ";";
}

std::string WithService::key_file() const {
    return "SAKeyFile=" + service["key_file"] + ";";
}

std::string WithService::refresh_token() const {
    return "Refresh_Token=" + service["refresh_token"] + ";Consumer_Key=" + service["client_id"] +
           ";Consumer_Secret=" + service["client_secret"] + ";";
}

std::string WithService::within(std::chrono::milliseconds limit,
                                const std::function<std::string()>& call) {
    using std::chrono::steady_clock;
    const auto start = steady_clock::now();
    // A call may take up to twice the limit and still give its result. With a limit of 100 ms, one
    // that takes 150 gives "ok after 150 ms", so a comparison with "ok" fails and shows the time.
    const std::string outcome = bounded(2 * limit, call, [&] { service.let_go(); });
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - start);
    return took <= limit ? outcome : outcome + " after " + std::to_string(took.count()) + " ms";
}

void Connected::reopen(const std::string& keys) {
    // `keys` goes first, so that `open` still sees a DSN at the start.
    EXPECT_EQ(db.open(keys + ";" + usual()), "ok") << db.message();
}

void Connected::reconnect(const std::string& keys) {
    // Has to come before the reconnect, because disconnecting frees the statements of a connection
    // and would leave this handle dangling. The new handle is stored in `stmt`, whose destructor
    // then frees it.
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    reopen(keys);
    SQLAllocHandle(SQL_HANDLE_STMT, db, &stmt.handle);
}

void Connected::next_result(const std::string& type, const std::vector<std::string>& cells) {
    std::string rows;
    // The cells '1' and null give two rows, {'f': [{'v': '1'}]} and {'f': [{'v': null}]}; no cells
    // give an empty result.
    for (const std::string& cell : cells)
        rows += (rows.empty() ? "" : ",") + ("{'f': [{'v': " + cell + "}]}");
    service.reply(query_call,
                  "{'jobComplete': true, 'schema': {'fields': [{'name': 'c', 'type': '" + type +
                      "'}]}, 'rows': [" + rows + "]}");
}

std::string Connected::sent(const std::string& path) {
    const auto queries = service.requests(query_call);
    return queries.empty() ? "nothing" : queries.back()["json"][path].text();
}

}  // namespace twbq::test
