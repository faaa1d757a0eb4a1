/*
 * Reads one column of the current row into the caller's buffer. The checks run in a fixed order
 * (block rowset, current row, bookmark type, column number), and the first that fails decides the
 * SQLSTATE. What passes them all goes to bq_get_data.
 */
#include "odbc/frame.h"
#include "query/results/bq_data.h"

namespace twbq {

extern "C" SQLRETURN SQLGetData(SQLHSTMT handle, SQLUSMALLINT column, SQLSMALLINT c_type,
                                SQLPOINTER value, SQLLEN capacity, SQLLEN* indicator) {
    return frame<bq_statement>(__func__, handle, [&](bq_statement& statement) {
        log_msg(
            statement, trace::entry,
            "SQLGetData: statement_handle=%p, column_number=%d, target_type=%d, target_value=%p, "
            "buffer_length=%d, strlen_or_ind = %p",
            handle, column, c_type, value, capacity, indicator);
        // SQL_GETDATA_EXTENSIONS does not claim SQL_GD_BLOCK: no column of a block cursor is read.
        if (statement.rowset.block) return fail(statement, sqlstate::not_implemented);
        // A column can be read only while the cursor stands on a row, which it does not before the
        // first fetch.
        if (!statement.page.on_row) return fail(statement, sqlstate::invalid_cursor_state);
        const SQLULEN bookmarks = statement.attributes.use_bookmarks;
        // Column 0 is the bookmark and exists only while bookmarks are on. With 3 columns, 1 to 3
        // pass and 4 is refused, as is 0 with bookmarks off.
        if (column == 0 && bookmarks != SQL_UB_OFF) {
            log_msg(statement, trace::detail,
                    "returning bookmark use_bookmarks=%d, target_type=%d, current_row=%d",
                    bookmarks, c_type, statement.page.current_row);
            // A bookmark is given out only as one of the two bookmark C types.
            if (c_type != SQL_C_BOOKMARK && c_type != SQL_C_VARBOOKMARK) {
                return fail(statement, sqlstate::invalid_c_type);
            }
        } else if (column == 0 || column > get_field_count(statement.ird)) {
            return refuse(statement, sqlstate::invalid_index, "Invalid descriptor index %d",
                          column);
        }
        return bq_get_data(statement, column, c_type, {static_cast<char*>(value), indicator},
                           capacity);
    });
}

}  // namespace twbq
