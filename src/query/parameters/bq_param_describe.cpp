#include "query/parameters/bq_param_describe.h"

#include <algorithm>

#include "query/bq_execute.h"
#include "query/sql/bq_describe_sql.h"
#include "query/sql/bq_sql.h"
#include "runtime/bq_err.h"
#include "runtime/bq_type_map.h"
#include "service/bq_wait.h"

namespace twbq {
namespace {

/// The record of a parameter that nothing is known about.
bq_field setup_param() {
    bq_field record;
    record.concise_type = record.type = SQL_VARCHAR;
    record.display_size = record.precision = record.length = record.octet_length = 8192;
    record.case_sensitive = SQL_TRUE;
    record.literal_prefix = record.literal_suffix = "'";
    record.local_type_name = record.type_name = "VARCHAR";
    record.nullable = SQL_NO_NULLS;
    record.searchable = SQL_PRED_SEARCHABLE;
    record.updatable = SQL_ATTR_READWRITE_UNKNOWN;
    return record;
}

SQLRETURN describe_by_query(bq_statement& statement, const bq_string& query,
                            std::vector<bq_field>& records) {
    log_msg(statement, trace::detail, "describing %d parameters, extracted string '%S'",
            records.size(), query);
    // The dry run goes on a statement of the driver's own, but a cancel of the application's
    // statement ends it, as its time-outs do.
    const bounded_waits waits(connection_bound(statement), bound_use::unless_bounded);
    bq_statement temporary(statement.connection);
    bq_process_sql(temporary, query);
    // A marker left in an expression of the query goes as text: describing it would take a dry
    // run of its own.
    temporary.param_described = true;
    if (describe_stmt(temporary) == SQL_ERROR) {
        log_msg(statement, trace::error, "failed to describe query in describe_param");
        duplicate_err_msg(statement, temporary);
        return SQL_ERROR;
    }
    const std::vector<bq_field>& columns = temporary.ird.records;
    if (statement.shape.statement_kind == sql_kind::insert) {
        const auto places = map_insert_parameters(statement, columns.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (places[i]) bq_copy_desc(columns[*places[i]], records[i]);
        }
    } else {
        for (std::size_t i = 0; i < std::min(records.size(), columns.size()); ++i) {
            bq_copy_desc(columns[i], records[i]);
        }
    }
    std::ranges::for_each(records, keep_microseconds);
    return SQL_SUCCESS;
}

SQLRETURN describe(bq_statement& statement) {
    const std::size_t count = statement.sql ? statement.shape.markers.size() : 0;
    log_msg(statement, trace::detail,
            "describing %d parameters, param_described = %d, re_prepare = %d", count,
            statement.param_described, statement.re_prepare);
    if (count > 0) {
        std::vector<bq_field> records(count, setup_param());
        if (const auto query = bq_create_param_description_sql(statement)) {
            statement.ipd.records.assign(count, {});  // Nothing of an earlier text may stay.
            if (describe_by_query(statement, *query, records) == SQL_ERROR) return SQL_ERROR;
        } else {
            log_msg(statement, trace::detail, "describing %d parameters: map to default", count);
        }
        statement.ipd.records = std::move(records);
        statement.re_prepare = false;
    }
    statement.param_described = true;
    return SQL_SUCCESS;
}

}  // namespace

SQLRETURN bq_describe_parameters(bq_statement& statement, failure_records records) {
    // The builder's refusal, or the service's, is the application's fault only if the caller says
    // so: a description that falls back to the default has none at all.
    set_apart posted(statement);
    const SQLRETURN result = describe(statement);
    if (result == SQL_ERROR && records == failure_records::kept) posted.keep_on(statement);
    return result;
}

}  // namespace twbq
