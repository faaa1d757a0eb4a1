#include "query/bq_execute.h"

#include <algorithm>

#include "query/bq_buffers.h"
#include "query/parameters/bq_dae.h"
#include "query/parameters/bq_param.h"
#include "query/sql/bq_sql.h"
#include "runtime/bq_err.h"
#include "service/bq_jobs.h"
#include "service/bq_wait.h"

namespace twbq {
namespace {

bool check_for_cursor(const bq_statement& statement) {
    const bq_statement_attributes& attributes = statement.attributes;
    return statement.shape.statement_kind == sql_kind::select &&
           (attributes.cursor_type != SQL_CURSOR_FORWARD_ONLY ||
            attributes.concurrency != SQL_CONCUR_READ_ONLY || attributes.rowset_size > 1 ||
            statement.ard->header.array_size > 1);
}

/// A text without markers runs once, whatever an earlier use of the statement left in the APD.
std::size_t count_sets(const bq_statement& statement) {
    if (statement.shape.markers.empty()) return 1;
    return std::max<std::size_t>(statement.apd->header.array_size, 1);
}

bool is_ignored(const bq_statement& statement, std::size_t set) {
    const SQLUSMALLINT* operations = statement.apd->header.array_status_ptr;
    return operations && !statement.shape.markers.empty() && operations[set] == SQL_PARAM_IGNORE;
}

SQLRETURN check_array(bq_statement& statement) {
    const std::size_t sets = count_sets(statement);
    if (sets == 1) return SQL_SUCCESS;
    if (is_query(*statement.sql)) {
        return fail_logged(statement, sqlstate::not_implemented,
                           "an array of parameters cannot be used with a SELECT");
    }
    for (std::size_t set = 0; set < sets; ++set) {
        if (!is_ignored(statement, set) && next_dae_param(statement, 0, set) >= 0) {
            return fail_logged(statement, sqlstate::not_implemented,
                               "an array of parameters cannot hold data at execution");
        }
    }
    return SQL_SUCCESS;
}

SQLRETURN run_set(bq_statement& statement, std::size_t set) {
    json_ptr parameters;
    if (bq_create_param_data(statement, set, param_use::execution, parameters) == SQL_ERROR) {
        return SQL_ERROR;
    }
    drop_result(statement);
    const std::optional<std::int64_t> earlier = std::exchange(statement.row_count, std::nullopt);
    const SQLRETURN result = bq_execute_query(statement, std::move(parameters));
    std::int64_t sum = 0;
    if (earlier && !__builtin_add_overflow(*earlier, statement.row_count.value_or(0), &sum)) {
        statement.row_count = sum;
    }
    return result;
}

}  // namespace

void bq_close_stmt(bq_statement& statement, bool unprepare) {
    log_msg(statement, trace::detail,
            "bq_close_stmt, closing statement=%p, unprepare=%d, current_packet=0, collect_result=0",
            &statement, unprepare);
    bq_cancel(statement);
    drop_rows(statement);
    end_dae(statement);
    if (!unprepare) return;
    drop_result(statement);
    statement.sql.reset();
    statement.row_count.reset();
    statement.prepared = statement.param_described = statement.re_prepare = false;
}

SQLRETURN describe_stmt(bq_statement& statement) {
    const sql_kind kind = statement.shape.statement_kind;
    log_msg(statement, trace::detail, "describe_stmt, type=%d, described=%d", kind,
            statement.described);
    if (statement.described || (kind != sql_kind::select && kind != sql_kind::other)) {
        return SQL_SUCCESS;
    }
    const char* what = !statement.shape.markers.empty() ? "param "
                       : check_for_cursor(statement)    ? "cursor "
                                                        : "";
    log_msg(statement, trace::detail, "describing %squery using %S", what, statement.sql);
    json_ptr parameters;
    if (bq_create_param_data(statement, 0, param_use::dry_run, parameters) == SQL_ERROR) {
        return SQL_ERROR;
    }
    return bq_dry_run(statement, std::move(parameters));
}

SQLRETURN bq_execute(bq_statement& statement) {
    // The query time-out bounds the whole call, the description of its parameters included.
    const bounded_waits waits(execution_bound(statement));
    bq_cancel(statement);  // A job whose poll failed must not run on beside its successor.
    drop_result(statement);
    end_dae(statement);
    statement.row_count.reset();
    store<SQLULEN>(statement.ipd.header.rows_processed_ptr, 0);
    if (check_array(statement) == SQL_ERROR || bq_check_params(statement) == SQL_ERROR) {
        return SQL_ERROR;
    }
    if (count_sets(statement) == 1 && !is_ignored(statement, 0) && bq_check_dae(statement)) {
        return SQL_NEED_DATA;
    }
    return bq_run_parameter_sets(statement);
}

SQLRETURN bq_run_parameter_sets(bq_statement& statement) {
    const bounded_waits waits(execution_bound(statement), bound_use::unless_bounded);
    const std::size_t sets = count_sets(statement);
    SQLUSMALLINT* const statuses = statement.ipd.header.array_status_ptr;
    if (statuses) std::fill_n(statuses, sets, SQL_PARAM_UNUSED);

    SQLULEN processed = 0;
    for (std::size_t set = 0; set < sets; ++set) {
        if (is_ignored(statement, set)) continue;
        check_waits();
        // Until it is known to have succeeded: an exception may end the call.
        if (statuses) statuses[set] = SQL_PARAM_ERROR;
        store(statement.ipd.header.rows_processed_ptr, ++processed);
        // A set's records name it only where there is more than one.
        const row_records about(statement,
                                sets > 1 ? static_cast<SQLLEN>(set) + 1 : SQL_NO_ROW_NUMBER);
        if (run_set(statement, set) == SQL_ERROR) return SQL_ERROR;
        if (statuses) statuses[set] = SQL_PARAM_SUCCESS;
    }
    if (processed == 0) statement.row_count = 0;
    statement.prepared = statement.described = statement.executed = true;
    return SQL_SUCCESS;
}

}  // namespace twbq
