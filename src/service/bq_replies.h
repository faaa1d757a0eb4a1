#pragma once

#include "runtime/bq_stmt.h"

// The decoders turn a reply document into the statement's result. The first two give SQL_NO_DATA
// when the reply says that the job is not complete.

namespace twbq {

/// The reply to a dry run: the result columns.
SQLRETURN bq_extract_desc(bq_statement& statement, json_ptr reply);

/// The reply to a query or a poll: the job, and when it is complete the columns with the first
/// page, or the count of affected rows.
SQLRETURN bq_extract_rs(bq_statement& statement, json_ptr reply);

/// The reply to a request for a further page.
SQLRETURN bq_extract_next_rs(bq_statement& statement, json_ptr reply);

/// Traces where the statement stands in its result.
void trace_result(bq_statement& statement, const char* function);

}  // namespace twbq
