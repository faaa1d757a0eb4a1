#pragma once

#include "query/catalog/bq_listings.h"

// The four results of SQLTables. Catalogs are projects, and schemas are datasets.

namespace twbq {

/// The tables whose kind is among `types`, a comma-separated list.
SQLRETURN bq_setup_tables_list(bq_statement& statement, const name_patterns& patterns,
                               std::string_view types);
SQLRETURN bq_setup_catalog_tables_list(bq_statement& statement);
SQLRETURN bq_setup_schema_tables_list(bq_statement& statement);
SQLRETURN bq_setup_types_tables_list(bq_statement& statement);

}  // namespace twbq
