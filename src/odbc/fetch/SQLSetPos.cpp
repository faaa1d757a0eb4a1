/*
 * Chooses the refusal that fits the arguments, testing the lock type first, then the row number
 * and then the operation.
 */
#include "odbc/frame.h"

namespace twbq {

/// The cursor is forward-only and read-only: every call is refused.
extern "C" SQLRETURN SQLSetPos(SQLHSTMT handle, SQLSETPOSIROW row, SQLUSMALLINT operation,
                               SQLUSMALLINT lock) {
    return frame<bq_statement>(__func__, handle, [&](bq_statement& statement) {
        log_msg(statement, trace::entry,
                "SQLSetPos: statement_handle=%p, irow=%d, foption=%d, flock=%d", handle, row,
                operation, lock);
        if (lock != SQL_LOCK_NO_CHANGE) {
            return refuse(statement, sqlstate::not_implemented, "SQLSetPos: unsupported lock type");
        }
        // With an array size of 10, row 11 is refused here; row 0, which in ODBC means the whole
        // rowset, passes. SQL_ADD passes with any row and is refused below as a write.
        if (row > statement.ard->header.array_size && operation != SQL_ADD) {
            return refuse(statement, sqlstate::invalid_row, "SQLSetPos: invalid row number");
        }
        // This drops the selected data-at-execution parameter, so a following SQLParamData fails
        // until one is selected again.
        statement.current_dae_param = -1;
        if (operation == SQL_POSITION || operation == SQL_REFRESH) {
            return refuse(statement, sqlstate::invalid_position, "SQLSetPos: cannot %s",
                          operation == SQL_POSITION ? "position" : "refresh");
        }
        // ODBC numbers the operations 0 to 4 with SQL_ADD last: 2 to 4 are the writes, and 5 is an
        // invalid option.
        return refuse(statement, sqlstate::invalid_attribute, "SQLSetPos: %s",
                      operation <= SQL_ADD ? "read only cursor" : "invalid option");
    });
}

}  // namespace twbq
