#pragma once

#include "query/bq_buffers.h"
#include "runtime/bq_err.h"
#include "runtime/bq_stmt.h"

namespace twbq {

/// The SQL types of result columns, grouped by how their cells read.
enum class column_group { text, decimal, integer, real, boolean, binary, date, time, timestamp };

/// One cell, not NULL, on its way into the application's buffers.
struct conversion {
    bq_statement& statement;
    int column;
    bq_field& record;
    column_group group;
    std::string_view text;
    bq_buffers target;
    SQLLEN buffer_length;
    bool stays_open = false;  ///< More of the value can be asked for.
};

inline SQLRETURN column_error(const conversion& cell, const error_description& state) {
    post_c_error_ext(cell.statement, state, cell.column);
    return SQL_ERROR;
}

inline SQLRETURN column_warning(const conversion& cell, const error_description& state) {
    post_c_error_ext(cell.statement, state, cell.column);
    return SQL_SUCCESS_WITH_INFO;
}

/// The column's type cannot be had as the C type that `getter` names.
inline SQLRETURN wrong_type(const conversion& cell, const char* getter) {
    log_msg(cell.statement, trace::error, "invalid get_%s on type %d", getter,
            cell.record.mapped_type);
    return column_error(cell, sqlstate::restricted_type);
}

inline void report_length(const conversion& cell, std::size_t length) {
    store(cell.target.indicator, static_cast<SQLLEN>(length));
    store(cell.target.octet_length, static_cast<SQLLEN>(length));
}

}  // namespace twbq
