/*
 * Turns rows gathered in memory into a finished statement result, so that catalog functions are
 * described and fetched like queries. The old result and text go first, then the rows are
 * collected, sorted and packed as a JSON page, and the column records are made. The statement is
 * marked executed only after all of that has worked.
 */
#include "query/catalog/bq_catalog.h"

#include <algorithm>

#include "query/bq_buffers.h"
#include "query/parameters/bq_dae.h"
#include "runtime/bq_type_map.h"
#include "service/bq_wait.h"

namespace twbq {
namespace {

std::string_view map_to_str(catalog_type type) {
    if (type == catalog_type::text) return "STRING";
    return type == catalog_type::integer ? "INT" : "SMALLINT";
}

// The first key whose cells differ decides. Variants compare by alternative before value, which
// puts NULL after any text or number. Without keys all rows count as equal, and the stable sort
// keeps them as collected.
void sort_results(catalog_rows& rows, std::span<const std::size_t> keys) {
    std::ranges::stable_sort(rows, [&](const catalog_row& a, const catalog_row& b) {
        for (const std::size_t key : keys) {
            if (const auto order = a[key] <=> b[key]; order != 0) return order < 0;
        }
        return false;
    });
}

json_ptr cell_value(const catalog_cell& cell) {
    if (const auto* text = std::get_if<bq_string>(&cell)) return make_json_string(*text);
    const auto* number = std::get_if<std::int64_t>(&cell);
    return own_json(number ? json_integer(*number) : json_null());
}

/// The rows in the shape of the service's pages, so that they are fetched like any others.
json_ptr to_result_rows(const catalog_rows& rows) {
    json_ptr page = own_json(json_array());
    for (const catalog_row& row : rows) {
        const json_ptr cells = own_json(json_array());
        for (const catalog_cell& cell : row) {
            append_element(cells.get(), own_json(json_pack("{sO}", "v", cell_value(cell).get())));
        }
        append_element(page.get(), own_json(json_pack("{sO}", "f", cells.get())));
    }
    return page;
}

}  // namespace

SQLRETURN build_catalog(bq_statement& statement, std::span<const catalog_column> columns,
                        std::span<const std::size_t> sort_keys,
                        const std::function<SQLRETURN(catalog_rows&)>& collect) {
    drop_result(statement);
    end_dae(statement);
    statement.sql.reset();
    // Cleared before collecting, so that an early return on failure does not leave the statement
    // looking prepared.
    statement.prepared = statement.param_described = false;
    store<SQLULEN>(statement.ipd.header.rows_processed_ptr, 0);

    catalog_rows rows;
    // Has to stay in scope while `collect` runs, since that may wait on the service.
    const bounded_waits waits(result_bound(statement));
    // An empty `collect` is allowed and gives a result with columns but no rows.
    if (collect && collect(rows) == SQL_ERROR) return SQL_ERROR;
    sort_results(rows, sort_keys);
    std::vector<bq_field> records;
    for (const catalog_column& column : columns) {
        const bq_schema_field field{column.name, map_to_str(column.type),
                                    column.nullable == SQL_NULLABLE ? "NULLABLE" : "REQUIRED"};
        // The number of records made so far is the zero-based position of the next.
        records.push_back(setup_descriptor_fields(statement, records.size(), field, column.key));
    }

    statement.page.page_doc = to_result_rows(rows);
    // A borrowed pointer into `page_doc`, so the two must be replaced together.
    statement.page.page_rows = statement.page.page_doc.get();
    statement.ird.records = std::move(records);
    statement.total_rows = std::ssize(rows);
    statement.prepared = statement.described = statement.executed = true;
    // No job stands behind these rows; it is marked complete under the mutex that guards the job's
    // state.
    const std::lock_guard lock(statement.job_mutex);
    statement.job.job_complete = true;
    return SQL_SUCCESS;
}

}  // namespace twbq
