/*
 * Steps through the parameters whose data the application sends during execution. A call makes one
 * parameter active and returns its bound pointer as a token with SQL_NEED_DATA; SQLPutData then
 * sends data for it, and once no parameter is left the statement runs. `current_dae_param` is the
 * one to offer and `active_dae_param` the one already offered; both count from 0, and a negative
 * value means none.
 */
#include "odbc/frame.h"
#include "odbc/text_io.h"
#include "query/bq_execute.h"
#include "query/parameters/bq_dae.h"

namespace twbq {
namespace {

SQLRETURN next_parameter(bq_statement& statement, SQLPOINTER* token) {
    int current = statement.current_dae_param;
    const int records = get_field_count(*statement.apd);
    log_msg(statement, trace::detail, "SQLParamData: active_dae_param=%d",
            statement.active_dae_param);
    log_msg(statement, trace::continuation, "current_dae_param=%d", current);
    if (current < 0) {
        return fail_logged(statement, sqlstate::general,
                           "SQLParamData: parameter number not selected (%d)", current);
    }
    if (current >= records) {
        log_msg(statement, trace::error, "parameter number out of range (%d:%d)", current, records);
        return fail(statement, sqlstate::general,
                    "internal error: parameter number out of range (%d:%d)", current, records);
    }
    // The first call offers the current parameter itself; a later one searches from just after the
    // active one. With parameters 0 and 2 to be sent, three calls offer 0, offer 2 and run the
    // statement.
    if (statement.active_dae_param >= 0) {
        current = next_dae_param(statement, statement.active_dae_param + 1);
        if (current >= 0) {
            log_msg(statement, trace::continuation, "next data at execution parameter found %d",
                    current);
        }
    }
    // When none is left both become -1 before the run, so SQLPutData is refused unless the run
    // selects a parameter again.
    statement.current_dae_param = statement.active_dae_param = current;
    if (current < 0) return bq_run_parameter_sets(statement);
    // Records are looked up by ODBC's numbering from 1, hence the added 1.
    set_output(token, find_record(*statement.apd, current + 1)->data_ptr);
    return SQL_NEED_DATA;
}

}  // namespace

extern "C" SQLRETURN SQLParamData(SQLHSTMT handle, SQLPOINTER* token) {
    return frame<bq_statement>(__func__, handle, [&](bq_statement& statement) {
        log_msg(statement, trace::entry, "SQLParamData: statement_handle=%p, value=%p", handle,
                token);
        return next_parameter(statement, token);
    });
}

}  // namespace twbq
