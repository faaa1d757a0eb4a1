#pragma once

#include "runtime/bq_stmt.h"

namespace twbq {

/// Unbinds record `number`, and drops the unbound records that then end the descriptor.
SQLRETURN unbind_record(bq_statement& statement, bq_descriptor& descriptor, int number);

}  // namespace twbq
