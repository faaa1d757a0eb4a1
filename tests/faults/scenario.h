#pragma once

#include <functional>

#include "support/fixtures.h"

namespace twbq::test {

/// One connect, INSERT, three-page query and catalog call, for a sweep to disturb. Each step either
/// gives its right result or fails with a record; the first failure ends the run.
class Scenario : public WithService {
protected:
    Scenario() { service.set("'max_page_rows': 1"); }

    /// Every call into the driver goes through this, so that a sweep can tell it from the test's
    /// own work.
    std::function<SQLRETURN(const std::function<SQLRETURN()>&)> in_driver = [](const auto& call) {
        return call();
    };

    /// Empty when all went well, else the outcome of the call that failed.
    std::string run(const std::string& keys, int id) {
        failure.clear();
        SQLDisconnect(db);
        const std::string text = "DRIVER=" TWBQ_LIBRARY ";" + keys;
        connected = step(SQL_HANDLE_DBC, db, [&] {
            return SQLDriverConnect(db, nullptr, ansi(text), SQL_NTS, nullptr, 0, nullptr,
                                    SQL_DRIVER_NOPROMPT);
        });
        if (connected) work(id);
        return failure;
    }

    /// Whether all the steps after the connect went well.
    bool work(SQLINTEGER id) {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        if (!step(SQL_HANDLE_DBC, db, [&] { return SQLAllocHandle(SQL_HANDLE_STMT, db, &stmt); }))
            return false;
        const auto call = [&](auto function, auto... arguments) {
            return step(SQL_HANDLE_STMT, stmt, [&] { return function(stmt, arguments...); });
        };
        const auto fetch = [&](SQLUSMALLINT column,
                               std::initializer_list<std::string_view> expected) {
            for (const std::string_view value : expected) {
                char text[64] = "";
                if (!call(SQLFetch) ||
                    !call(SQLGetData, column, SQL_C_CHAR, text + 0, sizeof text, nullptr))
                    return false;
                EXPECT_EQ(text, value);
            }
            EXPECT_EQ(SQLFetch(stmt), SQL_NO_DATA);
            return call(SQLFreeStmt, SQL_CLOSE);
        };
        const bool whole =
            call(SQLBindParameter, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0,
                 nullptr) &&
            call(SQLExecDirect, ansi("INSERT INTO staging.imports (id) VALUES (?)"), SQL_NTS) &&
            call(SQLExecDirect, ansi("SELECT [name] FROM customers ORDER BY id"), SQL_NTS) &&
            fetch(1, {R"([{"v": "Ada Lovelace"}])", R"([{"v": "Zoë Müller"}])",
                      R"([{"v": "山田 太郎"}])"}) &&
            call(SQLTables, ansi("demo-project"), SQL_NTS, ansi("shop"), SQL_NTS, nullptr, 0,
                 nullptr, 0) &&
            fetch(3, {"customers", "every_type", "orders", "big_orders"});
        EXPECT_EQ(in_driver([&] { return SQLFreeHandle(SQL_HANDLE_STMT, stmt); }), SQL_SUCCESS);
        return whole;
    }

    void expect_no_insert_ran_twice() {
        ASSERT_EQ(db.open(usual()), "ok");
        EXPECT_EQ(
            statement(db).query("SELECT id FROM staging.imports GROUP BY id HAVING COUNT(*) > 1"),
            "");
    }

    bool connected = false;

private:
    bool step(SQLSMALLINT type, SQLHANDLE handle, const std::function<SQLRETURN()>& call) {
        const SQLRETURN result = in_driver(call);
        if (SQL_SUCCEEDED(result)) return true;
        failure = outcome(result, type, handle);
        EXPECT_THAT(failure, testing::StartsWith("error "));
        return false;
    }

    std::string failure;
};

}  // namespace twbq::test
