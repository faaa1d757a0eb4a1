#include "odbc/frame.h"
#include "runtime/bq_table.h"

namespace twbq {

/// The cursor is read-only and has no bookmarks to go by: every call is refused.
extern "C" SQLRETURN SQLBulkOperations(SQLHSTMT handle, SQLSMALLINT operation) {
    return frame<bq_statement>(__func__, handle, [&](bq_statement& statement) {
        log_msg(statement, trace::entry, "SQLBulkOperations: statement_handle=%p, operation=%d",
                handle, operation);
        const bool writes =
            is_one_of(operation, {SQL_ADD, SQL_UPDATE_BY_BOOKMARK, SQL_DELETE_BY_BOOKMARK});
        return refuse(statement, sqlstate::invalid_attribute, "SQLBulkOperations: %s",
                      writes                               ? "read only cursor"
                      : operation == SQL_FETCH_BY_BOOKMARK ? "bookmarks not enabled"
                                                           : "invalid option");
    });
}

}  // namespace twbq
