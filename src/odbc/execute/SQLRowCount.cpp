/*
 * Gives the statement's stored row count, or -1 when none is known. A null output pointer is
 * accepted, and the call still succeeds.
 */
#include "odbc/frame.h"

namespace twbq {

extern "C" SQLRETURN SQLRowCount(SQLHSTMT handle, SQLLEN* count) {
    return frame<bq_statement>(__func__, handle, [&](bq_statement& statement) {
        log_msg(statement, trace::entry, "SQLRowCount: statement_handle=%p, rowcount=%p", handle,
                count);
        if (count) {
            *count = statement.row_count.value_or(-1);
            log_msg(statement, trace::detail, "SQLRowCount: count=%d", *count);
        }
        return SQL_SUCCESS;
    });
}

}  // namespace twbq
