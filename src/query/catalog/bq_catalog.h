#pragma once

#include <functional>
#include <span>
#include <variant>

#include "runtime/bq_stmt.h"

namespace twbq {

/// Catalog columns have only these three types.
enum class catalog_type { text, smallint, integer };

struct catalog_column {
    const char* name;
    catalog_type type;
    SQLSMALLINT nullable;
    const char* key;  ///< Reported as the column's table name.
};

/// NULL comes last among the alternatives, and so sorts last.
using catalog_cell = std::variant<bq_string, std::int64_t, std::monostate>;
using catalog_row = std::vector<catalog_cell>;
using catalog_rows = std::vector<catalog_row>;

constexpr std::monostate null_cell;

/// Replaces the statement's result by the rows that `collect` gathers, in a stable order by the
/// cells named in `sort_keys`. When that fails the statement is left without any result.
SQLRETURN build_catalog(bq_statement& statement, std::span<const catalog_column> columns,
                        std::span<const std::size_t> sort_keys = {},
                        const std::function<SQLRETURN(catalog_rows&)>& collect = {});

}  // namespace twbq
