#pragma once

#include "query/catalog/bq_catalog.h"

namespace twbq {

/// The name arguments of a catalog call. They have no wildcards: one that is empty or "%" sets no
/// condition, and any other must equal the name, in any case.
struct name_patterns {
    bq_string catalog = {}, schema = {}, table = {}, column = {};
};

inline bool sets_condition(std::string_view pattern) {
    return !pattern.empty() && pattern != "%";
}

inline bool matches(std::string_view pattern, std::string_view name) {
    return !sets_condition(pattern) || equals_nocase(pattern, name);
}

struct listed_table {
    std::string_view project, dataset, table, type;
};

// A visitor ends the walk by returning anything but SQL_SUCCESS.
using name_visitor = std::function<SQLRETURN(std::string_view)>;
using table_visitor = std::function<SQLRETURN(const listed_table&)>;

/// The projects that the service lists, then the "AdditionalProjects".
SQLRETURN for_each_project(bq_statement& statement, const name_visitor& visit);
SQLRETURN for_each_dataset(bq_statement& statement, std::string_view project,
                           const name_visitor& visit);

struct excused_refusals;

/// The tables of one dataset that match `table_pattern`.
SQLRETURN for_each_table(bq_statement& statement, std::string_view project,
                         std::string_view dataset, std::string_view table_pattern,
                         const table_visitor& visit, excused_refusals* excused = nullptr);

/// The tables of one project that match the schema and table patterns.
SQLRETURN search_project(bq_statement& statement, std::string_view project,
                         const name_patterns& patterns, const table_visitor& visit);

}  // namespace twbq
