#pragma once

#include "runtime/bq_stmt.h"

namespace twbq {

/// A SELECT whose columns stand, in order, for the statement's parameters; for an INSERT, for the
/// columns that it fills. Nothing after posting 07009 or 42000.
std::optional<bq_string> bq_create_param_description_sql(bq_statement& statement);

/// For each marker of an INSERT that the mapping reaches, the index of the column among `columns`
/// that its item of the VALUES row goes to.
std::vector<std::optional<std::size_t>> map_insert_parameters(bq_statement& statement,
                                                              std::size_t columns);

}  // namespace twbq
