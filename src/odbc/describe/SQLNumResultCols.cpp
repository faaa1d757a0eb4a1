/*
 * Reports how many columns a statement's result has, describing the statement first if needed; a
 * statement without text is no error here.
 */
#include "odbc/describe/columns.h"
#include "odbc/frame.h"
#include "odbc/text_io.h"

namespace twbq {

extern "C" SQLRETURN SQLNumResultCols(SQLHSTMT handle, SQLSMALLINT* count) {
    return frame<bq_statement>(__func__, handle, [&](bq_statement& statement) {
        log_msg(statement, trace::entry,
                "SQLNumResultCols: statement_handle=%p, column_count=%p, described=%d, executed=%d",
                handle, count, statement.described, statement.executed);
        if (describe_if_needed("SQLNumResultCols", statement) == SQL_ERROR) return SQL_ERROR;
        // The describing happens even without an output pointer. A count above 32767 is reported
        // as 32767.
        if (count) {
            *count = saturate<SQLSMALLINT>(get_field_count(statement.ird));
            log_msg(statement, trace::detail, "SQLNumResultCols: column count=%d", *count);
        }
        return SQL_SUCCESS;
    });
}

}  // namespace twbq
