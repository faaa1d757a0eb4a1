#include "odbc/descriptors/records.h"

#include "odbc/describe/columns.h"
#include "query/parameters/bq_param_describe.h"
#include "runtime/bq_err.h"

namespace twbq {
namespace {

/// The description posts on the statement, but the application looks at the handle it called with.
template <class Describe>
SQLRETURN on_behalf_of(bq_descriptor& descriptor, bq_statement& statement, Describe describe) {
    set_apart posted(statement);
    const bool failed = describe() == SQL_ERROR;
    if (failed) posted.keep_on(descriptor);
    return failed ? SQL_ERROR : SQL_SUCCESS;
}

SQLRETURN describe_columns(const char* function, bq_descriptor& ird, bq_statement& statement) {
    log_msg(ird, trace::detail, "describing a IRD descriptor");
    if (statement.described) return SQL_SUCCESS;
    if (!statement.sql) return fail(ird, sqlstate::not_prepared);
    return on_behalf_of(ird, statement, [&] { return describe_if_needed(function, statement); });
}

SQLRETURN describe_parameters(bq_descriptor& ipd, bq_statement& statement, bool wide) {
    log_msg(ipd, trace::detail, "describing a IPD descriptor");
    if (statement.executed && !wide) {
        log_msg(ipd, trace::detail, "Skipping describe, already executed");
        return SQL_SUCCESS;
    }
    if (statement.shape.markers.empty() || statement.param_described) return SQL_SUCCESS;
    return on_behalf_of(ipd, statement, [&] {
        const bool failed = bq_describe_parameters(statement) == SQL_ERROR;
        return failed ? fail(statement, sqlstate::general) : SQL_SUCCESS;
    });
}

}  // namespace

std::unique_lock<std::mutex> hold_for_reading(const bq_descriptor& descriptor) {
    if (descriptor.role == descriptor_role::application) return {};
    // A statement's function only tries a descriptor's lock, so this order cannot deadlock.
    return std::unique_lock(descriptor.statement.load()->call_mutex);
}

SQLRETURN describe_for_reading(const char* function, bq_descriptor& descriptor, bool wide) {
    if (descriptor.role == descriptor_role::application) return SQL_SUCCESS;
    bq_statement& statement = *descriptor.statement;
    return descriptor.role == descriptor_role::result_columns
               ? describe_columns(function, descriptor, statement)
               : describe_parameters(descriptor, statement, wide);
}

const bq_field* readable_record(bq_descriptor& descriptor, int number) {
    const bq_statement* statement = descriptor.statement;
    const bool of_parameters =
        statement && (&descriptor == statement->apd || &descriptor == &statement->ipd);
    const bq_field* record =
        number == 0 && of_parameters ? nullptr : find_record(descriptor, number);
    if (!record) fail(descriptor, sqlstate::invalid_index);
    return record;
}

bq_field* writable_record(const char* function, bq_descriptor& descriptor, int number) {
    if (descriptor.role == descriptor_role::result_columns) {
        fail(descriptor, sqlstate::cannot_modify_ird);
        return nullptr;
    }
    if (number < (descriptor.role == descriptor_role::parameters ? 1 : 0)) {
        fail(descriptor, sqlstate::invalid_index);
        return nullptr;
    }
    if (expand_desc(descriptor, function, descriptor, number) == SQL_ERROR) return nullptr;
    return find_record(descriptor, number);
}

}  // namespace twbq
