#pragma once

#include "runtime/bq_stmt.h"

// Data at execution: parameters whose values arrive through SQLPutData.

namespace twbq {

constexpr bool asks_for_data(SQLLEN indicator) {
    return indicator == SQL_DATA_AT_EXEC || indicator <= SQL_LEN_DATA_AT_EXEC_OFFSET;
}

/// The first parameter from index `first` on that asks for data in the given set, or -1.
int next_dae_param(bq_statement& statement, int first, std::size_t set = 0);

/// Starts a sequence, forgetting the values of the last one, if any parameter asks for data.
bool bq_check_dae(bq_statement& statement);

void end_dae(bq_statement& statement);

/// Appends one piece to the value of parameter `index`.
SQLRETURN bq_output_dae_param_data(bq_statement& statement, int index, const void* data,
                                   SQLLEN length);

/// The C type that a parameter's pieces are read as, or 0 when there is none. Pieces of
/// SQL_C_DEFAULT are taken as text.
SQLSMALLINT collected_c_type(const bq_field& record);

/// The bytes of a terminated text of `c_type`, looking at no more than `limit` characters.
std::size_t terminated_size(const void* text, SQLSMALLINT c_type, std::size_t limit = SIZE_MAX);

}  // namespace twbq
