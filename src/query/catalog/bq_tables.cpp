#include "query/catalog/bq_tables.h"

#include <algorithm>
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

/// The entries of a list of table types, each quoted or not. None asks for every type.
std::vector<std::string_view> asked_types(std::string_view types) {
    std::vector<std::string_view> asked;
    if (!sets_condition(types)) return asked;
    for (std::string_view entry : split_list(types)) {
        if (entry.size() > 1 && entry.front() == '\'' && entry.back() == '\'') {
            entry = trim(entry.substr(1, entry.size() - 2));
        }
        if (!entry.empty()) asked.push_back(entry);
    }
    return asked;
}

bool is_view(std::string_view kind) {
    return kind == "VIEW" || kind == "MATERIALIZED_VIEW";
}

/// TABLE and VIEW stand for their families, so that a client that knows only those two still
/// sees every kind of table that the service lists, a kind that is new to us among them.
bool is_of_type(std::string_view kind, std::string_view type) {
    if (equals_nocase(type, "TABLE")) return !is_view(kind);
    if (equals_nocase(type, "VIEW")) return is_view(kind);
    return equals_nocase(type, kind);
}

bool is_asked(const std::vector<std::string_view>& asked, std::string_view kind) {
    return asked.empty() || std::ranges::any_of(asked, [&](std::string_view type) {
               return is_of_type(kind, type);
           });
}

/// A dataset that does not exist has no tables. One that vanishes between two pages, though,
/// must not leave a list that looks whole, even when all that came before was left out.
SQLRETURN list_named_dataset(bq_statement& statement, const name_patterns& patterns,
                             const table_visitor& add) {
    excused_refusals refused{is_refusal};
    bool listed = false;
    const table_visitor visit = [&](const listed_table& table) {
        listed = true;
        return matches(patterns.table, table.table) ? add(table) : SQL_SUCCESS;
    };
    const SQLRETURN result =
        for_each_table(statement, patterns.catalog, patterns.schema, {}, visit, &refused);
    if (result == SQL_SUCCESS || (refused.status == 404 && !listed)) return SQL_SUCCESS;
    return fail_logged(statement, sqlstate::general, "Unexpected response error from api code=%d",
                       refused.status);
}

}  // namespace

SQLRETURN bq_setup_tables_list(bq_statement& statement, const name_patterns& patterns,
                               std::string_view types) {
    const std::vector<std::string_view> asked = asked_types(types);
    return build_catalog(statement, table_columns(), by_type_then_name, [&](catalog_rows& rows) {
        const table_visitor add = [&](const listed_table& table) {
            return is_asked(asked, table.type) ? add_row(rows, table) : SQL_SUCCESS;
        };
        const auto search = [&](std::string_view project) {
            return search_project(statement, project, patterns, add);
        };
        if (!sets_condition(patterns.catalog)) return for_each_project(statement, search);
        if (!sets_condition(patterns.schema)) return search(patterns.catalog);
        return list_named_dataset(statement, patterns, add);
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
