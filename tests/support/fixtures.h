#pragma once

#include <gmock/gmock.h>
#include <sql.h>
#include <sqlext.h>

#include "support/bounded.h"
#include "support/stand_in.h"

namespace twbq::test {

using namespace std::chrono_literals;
using namespace std::string_literals;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

inline SQLCHAR* ansi(const char* text) {
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text));
}
inline SQLCHAR* ansi(const std::string& text) {
    return ansi(text.c_str());
}
inline SQLWCHAR* wide(const char16_t* text) {
    return reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(text));
}
inline SQLPOINTER number(SQLLEN value) {
    return reinterpret_cast<SQLPOINTER>(value);
}

/// A return code with the states that go with it: "ok", "info 01004", "error HY000 08S01",
/// "no data", "need data" or "invalid handle".
std::string outcome(SQLRETURN result, SQLSMALLINT type, SQLHANDLE handle);

/// The texts of all records, one a line.
std::string messages(SQLSMALLINT type, SQLHANDLE handle);

/// A statement handle with shorthands for what most tests do.
struct statement {
    explicit statement(SQLHDBC connection);
    ~statement() { SQLFreeHandle(SQL_HANDLE_STMT, handle); }
    statement(const statement&) = delete;

    operator SQLHSTMT() const { return handle; }
    std::string operator()(SQLRETURN result) const {
        return outcome(result, SQL_HANDLE_STMT, handle);
    }
    std::string message() const { return messages(SQL_HANDLE_STMT, handle); }
    /// The row, or parameter set, that each record is about: "2 3", or "-1" for none.
    std::string row_numbers() const;

    /// These two close the previous result first.
    std::string execute(const std::string& sql) const;
    std::string prepare(const std::string& sql) const;

    /// Fetches to the end and closes: "1|a;2|NULL". A failure is appended as its outcome.
    std::string fetch_all() const;
    std::string query(const std::string& sql) const;

    int columns() const;
    SQLLEN row_count() const;
    SQLHDESC descriptor(SQLINTEGER attribute) const;

    SQLHSTMT handle = SQL_NULL_HSTMT;
};

/// An environment and a connection that is not yet connected.
struct connection {
    explicit connection(SQLLEN odbc_version = SQL_OV_ODBC3);
    ~connection();
    connection(const connection&) = delete;

    operator SQLHDBC() const { return handle; }
    std::string operator()(SQLRETURN result) const {
        return outcome(result, SQL_HANDLE_DBC, handle);
    }
    std::string message() const { return messages(SQL_HANDLE_DBC, handle); }

    /// Connects anew, with this driver and the given keys.
    std::string open(const std::string& keys);

    SQLHENV environment = SQL_NULL_HENV;
    SQLHDBC handle = SQL_NULL_HDBC;
    std::string completed;
};

/// Adds a section to this program's own odbc.ini and returns its name.
std::string add_data_source(const std::string& lines);

/// A trace file, followed by the text of its packet dumps without the breaks between their rows.
std::string read_trace(const std::filesystem::path& file);

/// Looks for each of `secrets`, and for every secret that the service has issued or seen.
void expect_no_secret(const std::string& trace, stand_in& service,
                      std::vector<std::string> secrets = {});

/// A stand-in of the test's own, and the keys that lead to it.
class WithService : public testing::Test {
protected:
    std::string route() const;
    std::string key_file() const;
    std::string refresh_token() const;
    /// All that it takes to work in the sample dataset.
    std::string usual() const { return route() + key_file() + "Dataset=shop;"; }

    /// The outcome of `call`, with how long it took when that was longer than `limit`. One that is
    /// still inside at twice the limit fails the test, and the service lets go of it.
    std::string within(std::chrono::milliseconds limit, const std::function<std::string()>& call);

    /// Waits for `work`, a call that a cancel or a time-out has ended or is about to end. One that
    /// is still inside after `patience` fails the test, and the service lets go of it.
    template <class T>
    void await(std::future<T>& work) {
        ends_within(work, patience, [&] { service.let_go(); });
    }

    const watchdog watched;  // First, so that it sees the service and the connection end too.
    stand_in service;
    connection db;
};

/// The same, connected and with a statement.
class Connected : public WithService {
protected:
    Connected() : stmt((reopen(), db)) {}

    /// Connects again with more keys; `stmt` is then a new statement.
    void reconnect(const std::string& keys);

    /// Makes the next query give one column of `type` with the given cells, each a JSON value.
    void next_result(const std::string& type, const std::vector<std::string>& cells);

    /// A member of the last query's body, as text.
    std::string sent(const std::string& path);

    statement stmt;

private:
    void reopen(const std::string& keys = "");
};

}  // namespace twbq::test
