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

bq_job current_job(bq_statement& statement) {
    const std::lock_guard lock(statement.job_mutex);
    return statement.job;
}

void drop_rows(bq_statement& statement) {
    statement.page = {};
    statement.row_number = 0;
    statement.executed = false;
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
