/*
 * Binds a buffer to a statement parameter for SQLBindParameter and the two older functions. Each
 * entry point packs its arguments into a binding and calls bind_parameter, which checks them,
 * makes room in both parameter descriptors and lets fill_record write the application record.
 * Passing neither a value nor an indicator removes the binding instead. The entry points refuse a
 * busy statement, and the descriptors are held throughout the change.
 */
#include "odbc/bind/unbind.h"
#include "odbc/descriptors/changes.h"
#include "odbc/frame.h"
#include "runtime/bq_table.h"
#include "runtime/bq_type_rules.h"

namespace twbq {
namespace {

// Stands for a buffer length that was not given; fill_record then puts in default_length.
constexpr SQLLEN no_buffer_length = SQL_SETPARAM_VALUE_MAX;

// The entry points fill this by position, so the order of the members matters and the defaulted
// ones must stay last.
struct binding {
    SQLUSMALLINT number;
    SQLSMALLINT c_type, sql_type;
    SQLULEN column_size;
    SQLSMALLINT scale;
    SQLPOINTER value;
    SQLLEN* indicator;
    // The two older functions have no arguments for these.
    bool full_form = false;
    SQLSMALLINT direction = SQL_PARAM_INPUT;
    SQLLEN capacity = no_buffer_length;
};

SQLLEN default_length(SQLSMALLINT sql_type) {
    const bool sized =
        is_character_type(sql_type) || is_one_of(sql_type, {SQL_BINARY, SQL_LONGVARBINARY});
    return sized ? default_char_length : 0;
}

// Takes its own copy of the binding because default types are replaced in it. Both descriptors
// must already have been expanded to this number, since the record is dereferenced without a test.
SQLRETURN fill_record(const char* name, bq_statement& statement, binding given) {
    const auto size = static_cast<SQLLEN>(given.column_size);
    // Each type can be worked out only from the other, so one of them has to be given.
    if (given.c_type == SQL_C_DEFAULT && given.sql_type == SQL_C_DEFAULT) {
        return fail(statement, sqlstate::general, "both C and SQL type can not be default");
    }
    if (given.c_type == SQL_C_DEFAULT) given.c_type = bq_map_default(given.sql_type, true, size);
    // At most one of the two types is still default here, so each mapping starts from a type that
    // the caller named.
    if (given.sql_type == SQL_C_DEFAULT) given.sql_type = bq_map_default(given.c_type, false, size);

    bq_field& record = *find_record(*statement.apd, given.number);
    unbind(record);  // Should the binding fail, the old buffer must not be used with the new type.
    record.concise_type = given.c_type;
    record.octet_length =
        given.capacity == no_buffer_length ? default_length(given.sql_type) : given.capacity;
    if (bq_update_desc_type(statement, record, type_source::concise_type) == SQL_ERROR)
        return SQL_ERROR;
    // A character or binary value without a column size is as long as it is.
    if (size == 0 && is_decimal_type(given.sql_type)) {
        // The prefix SQL is dropped from the name, giving "BindParameter: invalid precision
        // value". The old buffer is already unbound and the new one not yet set, so the parameter
        // is left without a binding.
        return refuse(statement, sqlstate::invalid_precision, "%s: invalid precision value",
                      std::string_view(name).substr(3));
    }
    record.data_ptr = given.value;
    record.indicator_ptr = given.indicator;
    record.octet_length_ptr = given.full_form ? given.indicator : nullptr;
    // A numeric buffer keeps the precision of its type where no column size says one.
    if (size != 0 || given.c_type != SQL_C_NUMERIC) record.precision = size;
    record.scale = given.scale;
    // The SQL type and the direction are kept in the application record, beside the C type and the
    // buffer.
    record.bound_type = given.sql_type;
    record.parameter_type = given.direction;
    // The check needs the finished record, so it comes after the last field. If it fails, the
    // statement is not marked to be prepared again.
    if (bq_perform_consistency_checks(statement, record) == SQL_ERROR) return SQL_ERROR;
    statement.re_prepare |= statement.prepared;
    return SQL_SUCCESS;
}

SQLRETURN bind_parameter(const char* name, bq_statement& statement, const binding& given) {
    // Both descriptors are held until the function returns, which covers unbinding as well as the
    // work of fill_record.
    const descriptor_hold hold(statement, {statement.apd, &statement.ipd});
    if (!hold) return SQL_ERROR;
    if (given.number == 0) return fail(statement, sqlstate::invalid_index);
    // Both pointers must be null to unbind. A null value with an indicator is still a binding, as
    // for a parameter that is sent as NULL.
    if (!given.value && !given.indicator) {
        log_msg(statement, trace::detail, "unbinding parameters %d", given.number);
        return unbind_record(statement, *statement.apd, given.number);
    }
    log_msg(statement, trace::detail, "binding parameter %d", given.number);
    // Only SQLBindParameter has its type codes checked here; the older functions go on with what
    // they were given.
    if (given.full_form && !bq_c_type_check(given.c_type)) {
        return refuse(statement, sqlstate::invalid_c_type, "%s: invalid c-type", name);
    }
    if (given.full_form && !bq_sql_type_check(given.sql_type)) {
        return refuse(statement, sqlstate::invalid_sql_type, "%s: invalid sql-type", name);
    }
    // Makes sure that the record for this number exists in both descriptors; fill_record depends
    // on it.
    for (bq_descriptor* descriptor : {statement.apd, &statement.ipd}) {
        if (expand_desc(statement, name, *descriptor, given.number) == SQL_ERROR) return SQL_ERROR;
    }
    // The older functions pass this test through the default direction, SQL_PARAM_INPUT. A refusal
    // comes before fill_record, so an earlier binding of the parameter stays as it was.
    if (!is_one_of(given.direction, {SQL_PARAM_INPUT, SQL_PARAM_INPUT_OUTPUT, SQL_PARAM_OUTPUT,
                                     SQL_PARAM_INPUT_OUTPUT_STREAM, SQL_PARAM_OUTPUT_STREAM})) {
        return fail(statement, sqlstate::invalid_parameter_type);
    }
    return fill_record(name, statement, given);
}

SQLRETURN bind_input(const char* name, SQLHSTMT handle, const binding& given) {
    return frame<bq_statement>({name, refuse_if_busy}, handle, [&](bq_statement& statement) {
        log_msg(statement, trace::entry,
                "%s: statement_handle=%p, param=%d, c_type=%d, sql_type=%d, col_def=%d, scale=%d, "
                "value=%p, ind_ptr=%p",
                name, handle, given.number, given.c_type, given.sql_type, given.column_size,
                given.scale, given.value, given.indicator);
        return bind_parameter(name, statement, given);
    });
}

}  // namespace

extern "C" SQLRETURN SQLBindParameter(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT direction,
                                      SQLSMALLINT c_type, SQLSMALLINT sql_type, SQLULEN size,
                                      SQLSMALLINT scale, SQLPOINTER value, SQLLEN capacity,
                                      SQLLEN* indicator) {
    return frame<bq_statement>({__func__, refuse_if_busy}, handle, [&](bq_statement& statement) {
        log_msg(statement, trace::entry,
                "SQLBindParameter: statement_handle=%p, param=%d, type=%d, c_type=%d, sql_type=%d, "
                "col_def=%d, scale=%d, value=%p, buffer_len=%d, ind_ptr=%p",
                handle, number, direction, c_type, sql_type, size, scale, value, capacity,
                indicator);
        // The name is spelled out because __func__ inside a lambda names the lambda's call
        // operator, not the ODBC function.
        return bind_parameter(
            "SQLBindParameter", statement,
            {number, c_type, sql_type, size, scale, value, indicator, true, direction, capacity});
    });
}

extern "C" SQLRETURN SQLBindParam(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT c_type,
                                  SQLSMALLINT sql_type, SQLULEN size, SQLSMALLINT scale,
                                  SQLPOINTER value, SQLLEN* indicator) {
    return bind_input(__func__, handle, {number, c_type, sql_type, size, scale, value, indicator});
}

extern "C" SQLRETURN SQLSetParam(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT c_type,
                                 SQLSMALLINT sql_type, SQLULEN size, SQLSMALLINT scale,
                                 SQLPOINTER value, SQLLEN* indicator) {
    return bind_input(__func__, handle, {number, c_type, sql_type, size, scale, value, indicator});
}

}  // namespace twbq
