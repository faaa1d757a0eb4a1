#include "odbc/bind/unbind.h"
#include "odbc/descriptors/changes.h"
#include "odbc/frame.h"
#include "runtime/bq_type_rules.h"

namespace twbq {
namespace {

SQLRETURN bind_column(bq_statement& statement, int column, SQLSMALLINT c_type, SQLPOINTER value,
                      SQLLEN capacity, SQLLEN* indicator) {
    log_msg(statement, trace::detail, "binding column %d", column);
    if (column == 0 && c_type != SQL_C_BOOKMARK && c_type != SQL_C_VARBOOKMARK) {
        return refuse(statement, sqlstate::restricted_type, "SQLBindCol: invalid bookmark type");
    }
    if (expand_desc(statement, "SQLBindCol", *statement.ard, column) == SQL_ERROR) return SQL_ERROR;
    bq_field& record = *find_record(*statement.ard, column);
    // A column may be bound before the result is described, or beyond its last column.
    const bq_field blank;
    const bq_field* described = column == 0 ? &record : find_record(statement.ird, column);
    if (!described) described = &blank;

    if (c_type == SQL_C_DEFAULT) {
        if (!statement.described) post_c_error(statement, sqlstate::general, 0, "No prepared sql");
        c_type = bq_map_default(described->concise_type, true, capacity);
    }
    unbind(record);  // Should the binding fail, the old buffer must not be used with the new type.
    record.concise_type = c_type;
    record.octet_length = capacity;
    if (bq_update_desc_type(statement, record, type_source::concise_type) == SQL_ERROR)
        return SQL_ERROR;

    record.data_ptr = value;
    record.indicator_ptr = record.octet_length_ptr = indicator;
    record.length = described->length;
    // A numeric buffer needs a precision. Where the column has none, because it is not described
    // yet or is a date or time, the one that the type rules gave stays, with its scale.
    if (c_type != SQL_C_NUMERIC || described->precision != 0) {
        record.precision = described->precision;
        record.scale = described->scale;
    }
    record.datetime_interval_precision = described->datetime_interval_precision;
    return bq_perform_consistency_checks(statement, record);
}

}  // namespace

extern "C" SQLRETURN SQLBindCol(SQLHSTMT handle, SQLUSMALLINT column, SQLSMALLINT c_type,
                                SQLPOINTER value, SQLLEN capacity, SQLLEN* indicator) {
    const entry_point entry{__func__, refuse_if_busy};
    return frame<bq_statement>(entry, handle, [&](bq_statement& statement) -> SQLRETURN {
        log_msg(statement, trace::entry,
                "SQLBindCol: statement_handle=%p, column_number=%d, target_type = %d, value=%p, "
                "buffer_len=%d, ind_ptr=%p",
                handle, column, c_type, value, capacity, indicator);
        const descriptor_hold hold(statement, {statement.ard});
        if (!hold) return SQL_ERROR;
        if (value || indicator)
            return bind_column(statement, column, c_type, value, capacity, indicator);
        log_msg(statement, trace::detail, "unbinding binding columns %d", column);
        return unbind_record(statement, *statement.ard, column);
    });
}

}  // namespace twbq
