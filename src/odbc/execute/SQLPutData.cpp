/*
 * Sends data for the parameter that SQLParamData made active, and fails when there is none. This
 * function does not move on to another parameter, so one value can come in several calls until
 * SQLParamData is called again.
 */
#include "odbc/frame.h"
#include "query/parameters/bq_dae.h"

namespace twbq {

extern "C" SQLRETURN SQLPutData(SQLHSTMT handle, SQLPOINTER data, SQLLEN length) {
    return frame<bq_statement>(__func__, handle, [&](bq_statement& statement) {
        log_msg(statement, trace::entry, "SQLPutData: statement_handle=%p, data=%p", handle, data);
        const int active = statement.active_dae_param;
        if (active < 0) {
            return fail_logged(statement, sqlstate::general,
                               "SQLPutData: parameter number not selected (%d)", active);
        }
        const SQLRETURN result = bq_output_dae_param_data(statement, active, data, length);
        if (result == SQL_ERROR)
            log_msg(statement, trace::error, "SQLPutData: failed putting data");
        return result;
    });
}

}  // namespace twbq
