#pragma once

#include "runtime/bq_stmt.h"

namespace twbq {

/// Has the statement's text described by a dry run, if it has one that is neither described nor
/// executed.
SQLRETURN describe_if_needed(const char* function, bq_statement& statement);

/// The same, for the functions that fail when there is nothing to describe.
SQLRETURN require_description(const char* function, bq_statement& statement);

/// The record that describes a column, the bookmark included; null when there is none.
const bq_field* described_column(bq_statement& statement, int column);

}  // namespace twbq
