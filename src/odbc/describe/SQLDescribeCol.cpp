/*
 * Describes one result column in a single call: its name, type, size, digits and nullability. Both
 * entry points wrap the name buffer for their character width and bundle the other outputs, and
 * describe_column has the statement described before it looks up the column's record and copies
 * from it.
 */
#include "odbc/describe/columns.h"
#include "odbc/describe/type_description.h"
#include "odbc/frame.h"

namespace twbq {
namespace {

SQLRETURN describe_column(const char* name, SQLHSTMT handle, SQLUSMALLINT column,
                          const out_buffer& label, const type_description& out) {
    return frame<bq_statement>(name, handle, [&](bq_statement& statement) -> SQLRETURN {
        log_msg(statement, trace::entry,
                "%s: statement_handle=%p, column_number=%d, column_name=%p, buffer_length=%d, "
                "name_length=%p, data_type=%p, column_size=%p, decimal_digits=%p, nullable=%p",
                name, handle, column, label.data, label.capacity, label.length_pointer(), out.type,
                out.size, out.digits, out.nullable);
        // This has to come before the count and the record are read, because it may first have to
        // describe the prepared text.
        if (require_description(name, statement) == SQL_ERROR) return SQL_ERROR;
        const int count = get_field_count(statement.ird);
        log_msg(statement, trace::detail, "%s: column count=%d", name, count);
        const bq_field* record = described_column(statement, column);
        // Column 0 is the bookmark and has a record only when bookmarks are in use, so with them
        // off it ends here like a number past the last column. The count serves the trace alone.
        if (!record) {
            log_msg(statement, trace::detail, "%s: invalid column_number %d from %d", name, column,
                    count);
            return fail(statement, sqlstate::invalid_index);
        }
        // The type outputs are written before the name, so they are already filled whatever
        // return_text reports about the label; its result becomes that of the call.
        write_description(out, *record, column_size(*record));
        return return_text(statement, label, record->name);
    });
}

}  // namespace

extern "C" SQLRETURN SQLDescribeCol(SQLHSTMT handle, SQLUSMALLINT column, SQLCHAR* name,
                                    SQLSMALLINT capacity, SQLSMALLINT* length, SQLSMALLINT* type,
                                    SQLULEN* size, SQLSMALLINT* digits, SQLSMALLINT* nullable) {
    return describe_column(__func__, handle, column, characters(name, capacity, length),
                           {type, size, digits, nullable});
}

extern "C" SQLRETURN SQLDescribeColW(SQLHSTMT handle, SQLUSMALLINT column, SQLWCHAR* name,
                                     SQLSMALLINT capacity, SQLSMALLINT* length, SQLSMALLINT* type,
                                     SQLULEN* size, SQLSMALLINT* digits, SQLSMALLINT* nullable) {
    return describe_column(__func__, handle, column, characters(name, capacity, length),
                           {type, size, digits, nullable});
}

}  // namespace twbq
