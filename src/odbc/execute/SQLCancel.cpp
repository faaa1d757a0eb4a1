#include "odbc/frame.h"
#include "service/bq_jobs.h"

namespace twbq {

extern "C" SQLRETURN SQLCancel(SQLHSTMT handle) {
    return frame<bq_statement>(
        {__func__, passing_frame(exit_form::number)}, handle, [&](auto& statement) {
            // While another thread is inside a call, the records are that call's.
            if (const auto idle = lock_unless_busy(statement, 0)) clear_errors(statement);
            log_msg(statement, trace::entry, "SQLCancel: statement_handle=%p", handle);
            statement.cancel_requested = true;
            statement.current_dae_param = -1;
            return bq_cancel(statement);
        });
}

}  // namespace twbq
