#include "odbc/frame.h"

// Every statement is committed as it runs, so there is never a transaction to end.

namespace twbq {

extern "C" SQLRETURN SQLEndTran(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT completion) {
    const bool accepted = type == SQL_HANDLE_DBC;
    const frame_options options = accepted ? frame_options{} : inner_frame(exit_form::none);
    return frame<bq_handle_header>({__func__, options}, handle, [&](auto& record) -> SQLRETURN {
        log_msg(record, trace::entry, "SQLEndTran: handle_type=%d, handle=%p, completion_type=%d",
                type, handle, completion);
        if (accepted) return SQL_SUCCESS;
        return fail_logged(record, sqlstate::general, "connection type not SQL_HANDLE_DBC");
    });
}

extern "C" SQLRETURN SQLTransact(SQLHENV environment, SQLHDBC handle, SQLUSMALLINT completion) {
    return frame<bq_connection>(__func__, handle, [&](bq_connection& connection) {
        log_msg(connection, trace::entry, "SQLTransact: env=%p, conn=%p, completion_type=%d",
                environment, handle, completion);
        log_msg(connection, trace::detail, "Autocommit on, no work to do");
        return SQL_SUCCESS;
    });
}

}  // namespace twbq
