/*
 * Fetches forward by passing SQL_FETCH_NEXT with offset 0 to bq_fetch, over the rowset that
 * `descriptor_rowset` gives for the statement.
 */
#include "odbc/frame.h"
#include "query/results/bq_fetch.h"

namespace twbq {

extern "C" SQLRETURN SQLFetch(SQLHSTMT handle) {
    return frame<bq_statement>(__func__, handle, [&](bq_statement& statement) {
        log_msg(statement, trace::entry, "SQLFetch: statement_handle=%p", handle);
        return bq_fetch(statement, SQL_FETCH_NEXT, 0, descriptor_rowset(statement));
    });
}

}  // namespace twbq
