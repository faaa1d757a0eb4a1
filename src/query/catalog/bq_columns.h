#pragma once

#include "query/catalog/bq_listings.h"

namespace twbq {

/// The result of SQLColumns, from the project that `patterns` names or else the working one.
SQLRETURN bq_setup_columns_list(bq_statement& statement, const name_patterns& patterns);

}  // namespace twbq
