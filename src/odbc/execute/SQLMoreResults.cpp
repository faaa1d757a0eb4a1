/*
 * On a valid handle the answer is SQL_NO_DATA, so an application's loop over results ends after
 * the first.
 */
#include "odbc/frame.h"

namespace twbq {

extern "C" SQLRETURN SQLMoreResults(SQLHSTMT handle) {
    return frame<bq_statement>(__func__, handle, [&](bq_statement& statement) {
        log_msg(statement, trace::entry, "SQLMoreResults: statement_handle=%p", handle);
        return SQL_NO_DATA;
    });
}

}  // namespace twbq
