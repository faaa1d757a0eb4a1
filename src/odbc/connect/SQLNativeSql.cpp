/*
 * Answers ODBC's request for the driver's translation of an SQL text. Both entry points wrap their
 * arguments in a text and an output buffer of their own character width and meet in native_sql,
 * which reads the text, processes it and returns the result inside one frame.
 */
#include "odbc/frame.h"
#include "odbc/text_io.h"
#include "query/sql/bq_sql.h"

namespace twbq {
namespace {

template <class Char>
SQLRETURN native_sql(const char* name, SQLHDBC handle, app_text<Char> text, const out_buffer& out) {
    return frame<bq_connection>(name, handle, [&](bq_connection& connection) -> SQLRETURN {
        log_msg(connection, trace::entry,
                "%s: connection_handle=%p, sql=%q, out_str=%p, out_len=%d, len_ptr=%p", name,
                handle, text, out.data, out.capacity, out.length_pointer());
        const auto sql = read_sql(connection, out.wide ? "SQLNativeSQLW" : name, "to create", text);
        if (!sql) return SQL_ERROR;
        // The processing works on a statement, so the text gets one that lives only for this call;
        // the application's own statements keep their texts. The result must be returned before it
        // goes out of scope.
        bq_statement temporary(connection);
        bq_process_sql(temporary, *sql);
        return return_text(connection, out, *temporary.sql);
    });
}

}  // namespace

extern "C" SQLRETURN SQLNativeSql(SQLHDBC handle, SQLCHAR* text, SQLINTEGER text_length,
                                  SQLCHAR* output, SQLINTEGER capacity, SQLINTEGER* length) {
    return native_sql(__func__, handle, ansi_text{text, text_length},
                      characters(output, capacity, length));
}

extern "C" SQLRETURN SQLNativeSqlW(SQLHDBC handle, SQLWCHAR* text, SQLINTEGER text_length,
                                   SQLWCHAR* output, SQLINTEGER capacity, SQLINTEGER* length) {
    return native_sql(__func__, handle, wide_text{text, text_length},
                      characters(output, capacity, length));
}

}  // namespace twbq
