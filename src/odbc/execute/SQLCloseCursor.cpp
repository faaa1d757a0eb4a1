#include "odbc/frame.h"
#include "query/bq_execute.h"

namespace twbq {

extern "C" SQLRETURN SQLCloseCursor(SQLHSTMT handle) {
    return frame<bq_statement>(__func__, handle, [&](bq_statement& statement) {
        log_msg(statement, trace::entry, "SQLCloseCursor: statement_handle=%p", handle);
        bq_close_stmt(statement, false);
        statement.ird.records.clear();
        statement.described = false;
        return SQL_SUCCESS;
    });
}

}  // namespace twbq
