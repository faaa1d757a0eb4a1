/*
 * Builds a statement with its implicit descriptors, clears its state between results, and hands
 * out snapshots of its job and counts to calls that may come from other threads. The job is
 * guarded by job_mutex and the kept counts by diag_mutex, while the live counts rely on the
 * statement's call lock.
 */
#include "runtime/bq_stmt.h"

#include "runtime/bq_conn.h"

namespace twbq {

bq_statement::bq_statement(bq_connection& owner, const bq_statement_attributes& inherited)
    : bq_handle_header(own_tag, &owner),
      connection(owner),
      attributes(inherited),
      ird(owner, descriptor_role::result_columns, this, inherited.bind_type),
      ipd(owner, descriptor_role::parameters, this, inherited.bind_type),
      implicit_ard(owner, descriptor_role::application, this, inherited.bind_type),
      implicit_apd(owner, descriptor_role::application, this, inherited.bind_type) {}

// Returns a copy, so the caller can work with it after the lock is gone, even if the statement
// starts another job.
bq_job current_job(bq_statement& statement) {
    const std::lock_guard lock(statement.job_mutex);
    return statement.job;
}

namespace {

bq_call_counts counts_now(const bq_statement& statement) {
    return {statement.total_rows, statement.row_count, statement.shape.statement_kind};
}

}  // namespace

void keep_counts(bq_statement& statement) {
    const bq_call_counts counts = counts_now(statement);
    const std::lock_guard lock(statement.diag_mutex);
    statement.left_counts = counts;
}

bq_call_counts last_counts(bq_statement& statement) {
    // With the call lock taken the live counts hold still. If another call has it, reading them
    // would be a data race, so the copy that keep_counts made is used.
    if (const auto idle = lock_unless_busy(statement, 0)) return counts_now(statement);
    const std::lock_guard lock(statement.diag_mutex);
    return statement.left_counts;
}

void drop_rows(bq_statement& statement) {
    // Replacing the page as a whole clears page_rows and row_cells together with the page_doc they
    // borrow from.
    statement.page = {};
    statement.row_number = 0;
    statement.rowset = {};
    statement.executed = false;
    // A cancel may be reading the job just now. std::mutex is not recursive, so no caller may hold
    // job_mutex already.
    const std::lock_guard lock(statement.job_mutex);
    statement.job = {};
}

void drop_result(bq_statement& statement) {
    drop_rows(statement);
    statement.ird.records.clear();
    statement.described = false;
    statement.total_rows = 0;
}

}  // namespace twbq
