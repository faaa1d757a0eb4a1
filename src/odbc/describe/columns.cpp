/*
 * Makes sure that a statement is described before its columns are read, and finds a column's
 * record, with the bookmark as column 0.
 */
#include "odbc/describe/columns.h"

#include "query/bq_execute.h"
#include "runtime/bq_err.h"

namespace twbq {

SQLRETURN describe_if_needed(const char* function, bq_statement& statement) {
    if (statement.described || statement.executed || !statement.sql) return SQL_SUCCESS;
    if (describe_stmt(statement) != SQL_ERROR) return SQL_SUCCESS;
    log_msg(statement, trace::error, "%s: failed describing statement", function);
    return SQL_ERROR;
}

SQLRETURN require_description(const char* function, bq_statement& statement) {
    // A statement that is described but has no text passes as well.
    if (statement.described || statement.sql) return describe_if_needed(function, statement);
    log_msg(statement, trace::error, "%s: no prepared sql", function);
    return fail(statement, sqlstate::general, "no prepared sql");
}

const bq_field* described_column(bq_statement& statement, int column) {
    // Static, because the caller receives a pointer to it. A bookmark setting other than off or
    // fixed uses the descriptor's own record 0.
    static const bq_field fixed_bookmark = bq_fixed_bookmark_field();
    if (column == 0 && statement.attributes.use_bookmarks == SQL_UB_OFF) return nullptr;
    if (column == 0 && statement.attributes.use_bookmarks == SQL_UB_FIXED) return &fixed_bookmark;
    return find_record(statement.ird, column);
}

}  // namespace twbq
