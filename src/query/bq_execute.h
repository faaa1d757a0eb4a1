#pragma once

#include "runtime/bq_stmt.h"

namespace twbq {

/// Drops the statement's rows and cancels its job if that still runs. With `unprepare` the text,
/// the columns and the row count go too.
void bq_close_stmt(bq_statement& statement, bool unprepare);

/// Has the result columns described by a dry run, unless they are known or there can be none.
SQLRETURN describe_stmt(bq_statement& statement);

/// Starts an execution of the statement's text; SQL_NEED_DATA when a parameter is still to come.
SQLRETURN bq_execute(bq_statement& statement);

/// Runs one job for each parameter set, now that every value is at hand.
SQLRETURN bq_run_parameter_sets(bq_statement& statement);

}  // namespace twbq
