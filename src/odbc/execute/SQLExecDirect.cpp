/*
 * Runs a text in one call. The narrow and wide entry points share one template, which closes what
 * the statement had open, reads the text and hands it to SQLExecDirectWide to be processed and
 * executed. The outer frame holds the lock for the whole of this.
 */
#include "odbc/frame.h"
#include "odbc/text_io.h"
#include "query/bq_execute.h"
#include "query/sql/bq_sql.h"

namespace twbq {

extern "C" SQLRETURN SQLExecDirectWide(SQLHSTMT handle, const bq_string& sql) {
    // The caller's frame already holds the lock. This one takes none and clears nothing, so
    // records posted while the text was read survive, and so does a cancel that has arrived since.
    return frame<bq_statement>({__func__, inner_frame(exit_form::number)}, handle,
                               [&](auto& statement) {
                                   statement.param_described = false;
                                   bq_process_sql(statement, sql);
                                   return bq_execute(statement);
                               });
}

namespace {

template <class Char>
SQLRETURN execute_direct(const char* name, SQLHSTMT handle, app_text<Char> text) {
    return frame<bq_statement>(name, handle, [&](bq_statement& statement) -> SQLRETURN {
        log_msg(statement, trace::entry, "%s: statement_handle=%p, sql=%q", name, handle, text);
        // Closing comes before reading, so a text that cannot be read still leaves the statement
        // closed.
        bq_close_stmt(statement, true);
        const auto sql = read_sql(statement, name, "creating", text);
        return sql ? SQLExecDirectWide(handle, *sql) : SQL_ERROR;
    });
}

}  // namespace

extern "C" SQLRETURN SQLExecDirect(SQLHSTMT handle, SQLCHAR* text, SQLINTEGER length) {
    return execute_direct(__func__, handle, ansi_text{text, length});
}

extern "C" SQLRETURN SQLExecDirectW(SQLHSTMT handle, SQLWCHAR* text, SQLINTEGER length) {
    return execute_direct(__func__, handle, wide_text{text, length});
}

}  // namespace twbq
