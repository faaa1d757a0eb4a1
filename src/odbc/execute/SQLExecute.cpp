/*
 * Executes the text that the statement holds, or fails with a general error when it holds none.
 * The test is on the text itself, not on the `prepared` flag.
 */
#include "odbc/frame.h"
#include "query/bq_execute.h"

namespace twbq {

extern "C" SQLRETURN SQLExecute(SQLHSTMT handle) {
    return frame<bq_statement>(__func__, handle, [&](bq_statement& statement) {
        log_msg(statement, trace::entry, "SQLExecute: statement_handle=%p", handle);
        if (statement.sql) return bq_execute(statement);
        log_msg(statement, trace::error, "SQLExecute: No prepared statement");
        return fail(statement, sqlstate::general, "no prepared statement");
    });
}

}  // namespace twbq
