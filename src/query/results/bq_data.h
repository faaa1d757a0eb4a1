#pragma once

#include "query/bq_buffers.h"
#include "runtime/bq_stmt.h"

namespace twbq {

/// Converts a column of the current row into `target`, or the next piece of it; SQL_NO_DATA once
/// all of it has been returned. `column` is one that the result has, or 0 for the bookmark.
SQLRETURN bq_get_data(bq_statement& statement, int column, SQLLEN c_type, bq_buffers target,
                      SQLLEN buffer_length);

}  // namespace twbq
