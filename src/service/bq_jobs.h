#pragma once

#include "runtime/bq_stmt.h"

namespace twbq {

/// Runs the statement's text as a job, waits for it and leaves its result on the statement.
/// `parameters` is the "queryParameters" array, or null. When the calling thread's bound ends the
/// wait (see bq_wait.h), the call fails with what ended it, and the job is cancelled.
SQLRETURN bq_execute_query(bq_statement& statement, json_ptr parameters);

/// Describes the result columns of the statement's text without running it.
SQLRETURN bq_dry_run(bq_statement& statement, json_ptr parameters);

/// Replaces the held page by the next one; SQL_NO_DATA when there is none. After a failure the
/// same page can be asked for again.
SQLRETURN read_next_page(bq_statement& statement);

/// Cancels the statement's job if one is known to be running and has not been cancelled before,
/// within `cancel_bound`: SQL_SUCCESS_WITH_INFO when the service did not answer in time. It uses
/// a link of its own and takes no lock that an execution holds, so any thread may call it at any
/// time.
SQLRETURN bq_cancel(bq_statement& statement);

}  // namespace twbq
