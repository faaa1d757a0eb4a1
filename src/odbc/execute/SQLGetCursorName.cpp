/*
 * Returns the statement's cursor name through the caller's buffer. A statement without a name is
 * given a fixed default, which is stored, so later calls return the same name until
 * SQLSetCursorName replaces it.
 */
#include "odbc/frame.h"
#include "odbc/text_io.h"

namespace twbq {
namespace {

// Both entry points turn their arguments into an `out_buffer`, so one plain function serves narrow
// and wide callers without a template.
SQLRETURN get_cursor_name(const char* name, SQLHSTMT handle, const out_buffer& out) {
    return frame<bq_statement>(name, handle, [&](bq_statement& statement) {
        log_msg(statement, trace::entry,
                "%s: statement_handle=%p, cursor_name=%p, buffer_length=%d, name_length=%p", name,
                handle, out.data, out.capacity, out.length_pointer());
        if (statement.cursor_name) {
            log_msg(statement, trace::detail, "%s: cursor name is %S", name, statement.cursor_name);
        } else {
            // Nothing refers to a cursor by its name, so the names need not differ.
            log_msg(statement, trace::detail, "%s: create cursor name from 1", name);
            statement.cursor_name = "SQL_CUR00000001";
        }
        // Both branches above leave a name in place, so it can be dereferenced here.
        return return_text(statement, out, *statement.cursor_name);
    });
}

}  // namespace

extern "C" SQLRETURN SQLGetCursorName(SQLHSTMT handle, SQLCHAR* name, SQLSMALLINT capacity,
                                      SQLSMALLINT* length) {
    return get_cursor_name(__func__, handle, characters(name, capacity, length));
}

extern "C" SQLRETURN SQLGetCursorNameW(SQLHSTMT handle, SQLWCHAR* name, SQLSMALLINT capacity,
                                       SQLSMALLINT* length) {
    return get_cursor_name(__func__, handle, characters(name, capacity, length));
}

}  // namespace twbq
