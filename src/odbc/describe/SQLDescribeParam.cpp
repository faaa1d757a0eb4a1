/*
 * Describes one parameter marker of a statement. The number is checked against the markers found
 * in the text, the parameters are described if that is still to be done, and the outputs are
 * filled from the parameter's record.
 */
#include "odbc/describe/type_description.h"
#include "odbc/frame.h"
#include "query/parameters/bq_param_describe.h"

namespace twbq {
namespace {

SQLRETURN describe_parameter(bq_statement& statement, int number, const type_description& out) {
    // Numbers start at 1: with three markers, 0 and 4 are refused, and neither causes a describe.
    if (number < 1 || number > statement.shape.found_param_count()) {
        return fail(statement, sqlstate::invalid_index);
    }
    // param_described spares later calls the work, so asking for one parameter after another does
    // not repeat it.
    if (!statement.param_described && bq_describe_parameters(statement) == SQL_ERROR) {
        return fail(statement, sqlstate::general,
                    "Unable to describe parameters for this statement");
    }
    log_msg(statement, trace::detail, "SQLDescribeParam: ipar=%d, descriptor_count=%d", number,
            get_field_count(statement.ipd));
    const bq_field* record = find_record(statement.ipd, number);
    if (!record) {  // The application has shortened the IPD.
        // The application's own descriptor stands in, but only with a record that is bound; an
        // unbound one has nothing to tell about the parameter.
        record = find_record(*statement.apd, number);
        if (!record || !is_bound(*record)) return fail(statement, sqlstate::invalid_index);
    }
    write_description(out, *record, column_size(*record));
    return SQL_SUCCESS;
}

}  // namespace

extern "C" SQLRETURN SQLDescribeParam(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT* type,
                                      SQLULEN* size, SQLSMALLINT* digits, SQLSMALLINT* nullable) {
    return frame<bq_statement>(__func__, handle, [&](bq_statement& statement) {
        log_msg(statement, trace::entry,
                "SQLDescribeParam: statement_handle=%p, ipar=%d, pf_sql_type=%p, pcb_param_def=%p, "
                "pib_scale=%p, pf_nullable=%p",
                handle, number, type, size, digits, nullable);
        return describe_parameter(statement, number, {type, size, digits, nullable});
    });
}

}  // namespace twbq
