/*
 * Both calls end in bq_fetch and differ in where the rowset comes from: SQLFetchScroll takes it
 * from `descriptor_rowset`, SQLExtendedFetch from its own arguments and a statement attribute.
 * Neither checks the orientation, which bq_fetch receives as given.
 */
#include "odbc/frame.h"
#include "query/results/bq_fetch.h"

namespace twbq {

extern "C" SQLRETURN SQLFetchScroll(SQLHSTMT handle, SQLSMALLINT orientation, SQLLEN offset) {
    return frame<bq_statement>(__func__, handle, [&](bq_statement& statement) {
        log_msg(statement, trace::entry,
                "SQLFetchScroll: statement_handle=%p, fetch_orientation=%d, fetch_offset=%d",
                handle, orientation, offset);
        return bq_fetch(statement, orientation, offset, descriptor_rowset(statement));
    });
}

extern "C" SQLRETURN SQLExtendedFetch(SQLHSTMT handle, SQLUSMALLINT orientation, SQLLEN row,
                                      SQLULEN* fetched, SQLUSMALLINT* statuses) {
    return frame<bq_statement>(__func__, handle, [&](bq_statement& statement) {
        log_msg(statement, trace::entry,
                "SQLExtendedFetch: statement_handle=%p, f_fetch_type=%d, irow=%d, pcrow=%p, "
                "rgf_row_status=%p",
                handle, orientation, row, fetched, statuses);
        // This ODBC 2 call has a rowset size of its own, apart from the descriptor's array size,
        // and its status array and row counter are those of this one call.
        return bq_fetch(statement, orientation, row,
                        {statement.attributes.rowset_size, statuses, fetched});
    });
}

}  // namespace twbq
