/*
 * Walks the service's projects, datasets and tables and hands what it finds to a visitor. The
 * walks nest: search_project opens a table listing from inside its dataset visitor, so a visitor's
 * result passes through both levels. Names reach visitors as views, so one that keeps a name must
 * copy it.
 */
#include "query/catalog/bq_listings.h"

#include "runtime/bq_conn.h"
#include "service/bq_rest.h"

namespace twbq {
namespace {

/// An entry without its identifier names nothing, and is passed over.
json_visitor by_name(std::string_view (*name_of)(const json_t*), const name_visitor& visit) {
    // `visit` is captured by reference, so the returned visitor must not outlive it. Skipping
    // returns SQL_SUCCESS because any other result would end the walk.
    return [name_of, &visit](const json_t* entry) -> SQLRETURN {
        const std::string_view name = name_of(entry);
        return name.empty() ? SQL_SUCCESS : visit(name);
    };
}

}  // namespace

SQLRETURN for_each_project(bq_statement& statement, const name_visitor& visit) {
    SQLRETURN result = read_listing(statement, {"projects"}, by_name(project_id_of, visit));
    // The loop's views point into this string, so it must stay alive until the loop ends.
    const bq_string additional = statement.connection.settings.additional_projects.value_or("");
    for (const std::string_view project : split_list(additional)) {
        // After a failure the remaining projects are not visited, and the first failure is what
        // the caller gets.
        if (result == SQL_SUCCESS) result = visit(project);
    }
    return result;
}

SQLRETURN for_each_dataset(bq_statement& statement, std::string_view project,
                           const name_visitor& visit) {
    return read_listing(statement, {"projects", project, "datasets"},
                        by_name(dataset_id_of, visit));
}

SQLRETURN for_each_table(bq_statement& statement, std::string_view project,
                         std::string_view dataset, std::string_view table_pattern,
                         const table_visitor& visit, excused_refusals* excused) {
    const auto visit_entry = [&](const json_t* entry) -> SQLRETURN {
        const std::string_view table = table_id_of(entry);
        if (table.empty() || !matches(table_pattern, table)) return SQL_SUCCESS;
        return visit({project, dataset, table, json_text(json_object_get(entry, "type"))});
    };
    return read_listing(statement, {"projects", project, "datasets", dataset, "tables"},
                        visit_entry, excused);
}

SQLRETURN search_project(bq_statement& statement, std::string_view project,
                         const name_patterns& patterns, const table_visitor& visit) {
    return for_each_dataset(statement, project, [&](std::string_view dataset) -> SQLRETURN {
        if (!matches(patterns.schema, dataset)) return SQL_SUCCESS;
        return for_each_table(statement, project, dataset, patterns.table, visit);
    });
}

}  // namespace twbq
