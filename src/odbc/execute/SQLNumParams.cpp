/*
 * Reports how many parameter markers were found in the statement's text, as its stored shape has
 * them.
 */
#include "odbc/frame.h"
#include "odbc/text_io.h"

namespace twbq {

extern "C" SQLRETURN SQLNumParams(SQLHSTMT handle, SQLSMALLINT* count) {
    return frame<bq_statement>(__func__, handle, [&](bq_statement& statement) {
        log_msg(statement, trace::entry, "SQLNumParams: statement_handle=%p, pcpar=%p", handle,
                count);
        const int markers = statement.shape.found_param_count();
        log_msg(statement, trace::detail, "SQLNumParams: found_param_count=%d", markers);
        // The output has 16 bits: 40000 markers are given as 32767, not wrapped to a negative
        // number.
        set_output(count, saturate<SQLSMALLINT>(markers));
        return SQL_SUCCESS;
    });
}

}  // namespace twbq
