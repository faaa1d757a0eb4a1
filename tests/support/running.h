#pragma once

#include <thread>

#include "support/fixtures.h"

namespace twbq::test {

/// A statement whose next fetch waits on the service, in a thread of its own, while the test tries
/// to pull its handles from under it.
struct Running : Connected {
    SQLINTEGER id = 0;  ///< Bound to the rows' one column.

    /// Starts the fetch of the second row, and returns once it waits for its page.
    std::jthread fetch_slowly() {
        const std::size_t pages = service.requests(page_call).size();
        service.set("'max_page_rows': 1");
        service.script(page_call, "'delay_ms': 1500");
        EXPECT_EQ(stmt.execute("SELECT id FROM customers ORDER BY id"), "ok");
        EXPECT_EQ(stmt(SQLBindCol(stmt, 1, SQL_C_SLONG, &id, 0, nullptr)), "ok");
        EXPECT_EQ(stmt(SQLFetch(stmt)), "ok");
        std::jthread fetcher([this] { EXPECT_EQ(stmt(SQLFetch(stmt)), "ok"); });
        service.await_request(page_call, pages + 1);
        return fetcher;
    }
};

}  // namespace twbq::test
