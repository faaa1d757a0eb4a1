#pragma once

#include "runtime/bq_stmt.h"

namespace twbq {

/// What becomes of the records that a failed description posted.
enum class failure_records { kept, dropped };

/// Fills the IPD with one record for each marker. The service cannot describe parameters, so this
/// dry-runs a query that selects what they are compared with or assigned to. It leaves a record
/// only when it fails and `records` keeps them.
SQLRETURN bq_describe_parameters(bq_statement& statement,
                                 failure_records records = failure_records::kept);

}  // namespace twbq
