#pragma once

#include "runtime/bq_stmt.h"

namespace twbq {

/// The result of SQLGetTypeInfo.
SQLRETURN bq_setup_gti_list(bq_statement& statement, SQLSMALLINT data_type);

}  // namespace twbq
