/*
 * Stores a text for later execution. It closes what was open, reads and processes the text and
 * marks the statement prepared; a text without markers is also described at once, so its errors
 * show here and not at SQLExecute.
 */
#include "odbc/frame.h"
#include "odbc/text_io.h"
#include "query/bq_execute.h"
#include "query/sql/bq_sql.h"

namespace twbq {
namespace {

template <class Char>
SQLRETURN prepare(const char* name, SQLHSTMT handle, app_text<Char> text) {
    return frame<bq_statement>(name, handle, [&](bq_statement& statement) {
        log_msg(statement, trace::entry, "%s: statement_handle=%p, sql=%q", name, handle, text);
        bq_close_stmt(statement, true);
        const auto sql = read_sql(statement, name, "to create", text);
        // On failure the steps that store the new text are skipped, but the statement has already
        // been closed.
        if (!sql) return SQL_ERROR;
        bq_process_sql(statement, *sql);
        statement.prepared = true;
        // A text with markers is described when asked, by which time they may be bound.
        const bounded_waits waits(result_bound(statement));
        // Only SQL_ERROR from the description fails the call; its other return codes end in
        // SQL_SUCCESS.
        if (statement.shape.markers.empty() && describe_stmt(statement) == SQL_ERROR) {
            log_msg(statement, trace::error, "SQLPrepare: failed preparing statement");
            return SQL_ERROR;
        }
        return SQL_SUCCESS;
    });
}

}  // namespace

extern "C" SQLRETURN SQLPrepare(SQLHSTMT handle, SQLCHAR* text, SQLINTEGER length) {
    return prepare(__func__, handle, ansi_text{text, length});
}

extern "C" SQLRETURN SQLPrepareW(SQLHSTMT handle, SQLWCHAR* text, SQLINTEGER length) {
    return prepare(__func__, handle, wide_text{text, length});
}

}  // namespace twbq
