/*
 * Stores the name that SQLGetCursorName returns, read from narrow or wide text through one
 * template. An earlier name is logged and then replaced.
 */
#include "odbc/frame.h"
#include "odbc/text_io.h"

namespace twbq {
namespace {

template <class Char>
SQLRETURN set_cursor_name(const char* name, SQLHSTMT handle, app_text<Char> text) {
    return frame<bq_statement>(name, handle, [&](bq_statement& statement) {
        log_msg(statement, trace::entry, "%s: statement_handle=%p, cursor_name=%q", name, handle,
                text);
        if (statement.cursor_name) {
            log_msg(statement, trace::detail, "%s: current cursor name is %S", name,
                    statement.cursor_name);
        }
        // The assignment comes before the check, so a text that cannot be read leaves the
        // statement without a name, and the next SQLGetCursorName stores its default.
        statement.cursor_name = read_text(text);
        if (statement.cursor_name) return SQL_SUCCESS;
        log_msg(statement, trace::error, "%s: failed creating string", name);
        return SQL_ERROR;
    });
}

}  // namespace

extern "C" SQLRETURN SQLSetCursorName(SQLHSTMT handle, SQLCHAR* name, SQLSMALLINT length) {
    return set_cursor_name(__func__, handle, ansi_text{name, length});
}

extern "C" SQLRETURN SQLSetCursorNameW(SQLHSTMT handle, SQLWCHAR* name, SQLSMALLINT length) {
    return set_cursor_name(__func__, handle, wide_text{name, length});
}

}  // namespace twbq
