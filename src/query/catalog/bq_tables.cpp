#include "query/catalog/bq_tables.h"

#include <array>

#include "runtime/bq_err.h"
#include "service/bq_rest.h"

namespace twbq {
namespace {

using enum catalog_type;

constexpr std::array<catalog_column, 5> table_columns(const char* catalog_key = "null",
                                                      const char* schema_key = "KX") {
    return {{{"TABLE_CAT", text, SQL_NULLABLE, catalog_key},
             {"TABLE_SCHEM", text, SQL_NULLABLE, schema_key},
             {"TABLE_NAME", text, SQL_NO_NULLS, "name"},
             {"TABLE_TYPE", text, SQL_NO_NULLS, "null"},
             {"REMARKS", text, SQL_NULLABLE, "null"}}};
}

constexpr std::size_t by_type_then_name[] = {3, 0, 1, 2};

/// An empty name is NULL.
SQLRETURN add_row(catalog_rows& rows, const listed_table& entry) {
    const auto cell = [](std::string_view name) {
        return name.empty() ? catalog_cell(null_cell) : catalog_cell(bq_string(name));
    };
    rows.push_back(
        {cell(entry.project), cell(entry.dataset), cell(entry.table), cell(entry.type), null_cell});
    return SQL_SUCCESS;
}

/// A dataset that does not exist has no tables. One that vanishes between two pages, though,
/// must not leave a list that looks whole.
SQLRETURN list_named_dataset(bq_statement& statement, const name_patterns& patterns,
                             catalog_rows& rows, const table_visitor& add) {
    excused_refusals refused{is_refusal};
    const SQLRETURN result =
        for_each_table(statement, patterns.catalog, patterns.schema, patterns.table, add, &refused);
    if (result == SQL_SUCCESS || (refused.status == 404 && rows.empty())) return SQL_SUCCESS;
    return fail_logged(statement, sqlstate::general, "Unexpected response error from api code=%d",
                       refused.status);
}

}  // namespace

SQLRETURN bq_setup_tables_list(bq_statement& statement, const name_patterns& patterns) {
    return build_catalog(statement, table_columns(), by_type_then_name, [&](catalog_rows& rows) {
        const table_visitor add = [&](const listed_table& table) { return add_row(rows, table); };
        const auto search = [&](std::string_view project) {
            return search_project(statement, project, patterns, add);
        };
        if (!sets_condition(patterns.catalog)) return for_each_project(statement, search);
        if (!sets_condition(patterns.schema)) return search(patterns.catalog);
        return list_named_dataset(statement, patterns, rows, add);
    });
}

SQLRETURN bq_setup_catalog_tables_list(bq_statement& statement) {
    const auto columns = table_columns("KX", "null");
    return build_catalog(statement, columns, by_type_then_name, [&](catalog_rows& rows) {
        return for_each_project(statement, [&](std::string_view project) {
            return add_row(rows, {project, {}, {}, {}});
        });
    });
}

SQLRETURN bq_setup_schema_tables_list(bq_statement& statement) {
    return build_catalog(statement, table_columns(), by_type_then_name, [&](catalog_rows& rows) {
        return for_each_project(statement, [&](std::string_view project) {
            return for_each_dataset(statement, project, [&](std::string_view dataset) {
                return add_row(rows, {project, dataset, {}, {}});
            });
        });
    });
}

SQLRETURN bq_setup_types_tables_list(bq_statement& statement) {
    return build_catalog(statement, table_columns(), {}, [](catalog_rows& rows) {
        add_row(rows, {{}, {}, {}, "TABLE"});
        return add_row(rows, {{}, {}, {}, "VIEW"});
    });
}

}  // namespace twbq
