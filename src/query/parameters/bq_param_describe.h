#pragma once

#include "runtime/bq_stmt.h"

namespace twbq {

/// Fills the IPD with one record for each marker. The service cannot describe parameters, so this
/// dry-runs a query that selects what they are compared with or assigned to.
SQLRETURN bq_describe_parameters(bq_statement& statement);

}  // namespace twbq
