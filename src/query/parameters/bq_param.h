#pragma once

#include "runtime/bq_stmt.h"

namespace twbq {

/// Makes sure that every marker is bound, having the parameters described first if they are not.
SQLRETURN bq_check_params(bq_statement& statement);

/// A dry run may come before the parameters are bound or their data has been sent.
enum class param_use { execution, dry_run };

/// Builds the "queryParameters" array of one parameter set; none for a text without markers.
SQLRETURN bq_create_param_data(bq_statement& statement, std::size_t set, param_use use,
                               json_ptr& parameters);

}  // namespace twbq
