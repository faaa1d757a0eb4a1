#include "odbc/frame.h"
#include "query/bq_execute.h"

namespace twbq {

extern "C" SQLRETURN SQLCloseCursor(SQLHSTMT handle) {
    // As SQLFreeStmt's close, it never waits for a call that is inside: that may wait on the
    // service for as long as that takes.
    return frame<bq_statement>({__func__, refuse_if_busy}, handle, [&](bq_statement& statement) {
        log_msg(statement, trace::entry, "SQLCloseCursor: statement_handle=%p", handle);
        bq_close_stmt(statement, false);
        statement.ird.records.clear();
        statement.described = false;
        return SQL_SUCCESS;
    });
}

}  // namespace twbq
