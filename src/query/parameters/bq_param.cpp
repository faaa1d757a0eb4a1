/*
 * Builds the JSON array of query parameters for one set of values, with an entry for each marker
 * in marker order. bq_check_params has the parameters described if they are not yet and refuses
 * unbound markers; bq_create_param_data goes from marker to marker through query_parameter. That
 * picks the service's type and its converter from the bound, described or C type, and
 * parameter_value takes the data from the application's buffer or the collected pieces, or sends a
 * NULL. A null pointer from parameter_value means failure with the diagnostic already posted,
 * whereas a JSON null is a value.
 */
#include "query/parameters/bq_param.h"

#include "query/bq_buffers.h"
#include "query/parameters/bq_convert.h"
#include "query/parameters/bq_dae.h"
#include "query/parameters/bq_param_describe.h"
#include "runtime/bq_conn.h"
#include "runtime/bq_err.h"
#include "runtime/bq_table.h"
#include "runtime/bq_type_rules.h"

namespace twbq {
namespace {

/// How a parameter travels.
struct target_type {
    const char* name;
    json_ptr (*convert)(const param_data&);
    const char* converter;       ///< As diagnostics name it.
    SQLSMALLINT default_c_type;  ///< What a buffer of SQL_C_DEFAULT holds.
};

constexpr target_type as_integer(const char* name, json_ptr (*convert)(const param_data&)) {
    return {name, convert, "get_integer_from_param", SQL_C_SLONG};
}

constexpr target_type as_text(const char* name) {
    return {name, get_char_from_param, "get_char_from_param", SQL_C_CHAR};
}

// The converters for dates, times and timestamps share one name in diagnostics and one default C
// type, so a buffer of SQL_C_DEFAULT is read as a timestamp structure even for a DATE.
constexpr target_type as_date(const char* name, json_ptr (*convert)(const param_data&)) {
    return {name, convert, "get_timestamp_from_param", SQL_C_TIMESTAMP};
}

/// `described` is the service's type of what the marker is compared with or assigned to. It tells
/// apart the types that ODBC has only one name for.
std::optional<target_type> get_target_type(SQLLEN sql_type, std::string_view described) {
    if (is_character_type(sql_type)) {
        return {{"STRING", get_string_from_param, "get_char_from_param", SQL_C_CHAR}};
    }
    if (is_decimal_type(sql_type)) {
        return as_text(equals_nocase(described, "BIGNUMERIC") ? "BIGNUMERIC" : "NUMERIC");
    }
    // Without a target, query_parameter reports a restricted type, while unbound_parameter falls
    // back to STRING.
    if (sql_type == SQL_LONGVARBINARY || !bq_sql_type_check(sql_type)) return std::nullopt;
    switch (bq_map_default(sql_type, false, 0)) {
        case SQL_C_STINYINT:
        case SQL_C_UTINYINT: return as_integer("BOOL", get_boolean_from_param);
        case SQL_C_SSHORT:
        case SQL_C_USHORT:
        case SQL_C_SLONG:
        case SQL_C_ULONG: return as_integer("INT64", get_integer_from_param);
        case SQL_C_FLOAT:
        case SQL_C_DOUBLE:
            return {{"FLOAT64", get_double_from_param, "get_double_from_param", SQL_C_DOUBLE}};
        case SQL_C_BIT: return {{"BOOL", get_bit_from_param, "get_bit_from_param", SQL_C_CHAR}};
        case SQL_C_SBIGINT:
        // A 64-bit integer goes through the text converter, and its buffer of SQL_C_DEFAULT holds
        // characters, whereas for the smaller integers it holds an SQLINTEGER.
        case SQL_C_UBIGINT: return as_text("INT64");
        case SQL_C_BINARY:
            return {{"BYTES", get_binary_from_param, "get_binary_from_param", SQL_C_BINARY}};
        case SQL_C_DATE: return as_date("DATE", get_date_from_param);
        case SQL_C_TIME: return as_date("TIME", get_time_from_param);
        case SQL_C_TIMESTAMP:
            // The choice decides about zones too: get_timestamp_from_param applies the offset in a
            // text and get_datetime_from_param does not. Without a description the type is
            // DATETIME.
            return equals_nocase(described, "TIMESTAMP")
                       ? as_date("TIMESTAMP", get_timestamp_from_param)
                       : as_date("DATETIME", get_datetime_from_param);
        default: return std::nullopt;
    }
}

/// A record filled through the descriptor functions was bound to no SQL type. It takes the one
/// that the service described, or else that of its C type.
SQLLEN effective_sql_type(const bq_field& record, const bq_field* described) {
    if (record.bound_type != 0 && record.bound_type != SQL_C_DEFAULT) return record.bound_type;
    if (described && described->mapped_type != 0) return described->mapped_type;
    // The number of a C type serves as an SQL type here. ODBC gives SQL_C_CHAR the value of
    // SQL_CHAR, so an undescribed record of that C type goes as a STRING.
    return is_binary_type(record.concise_type) ? SQL_BINARY : record.concise_type;
}

/// One parameter of one set.
struct parameter {
    bq_statement& statement;
    int number;
    std::size_t set;
    const bq_field& record;
    bq_buffers buffers;
};

// Returns a null pointer so that a function giving a json_ptr can post and leave in one statement.
template <class... Args>
std::nullptr_t reject(const parameter& param, const error_description& state,
                      located_format<sizeof...(Args)> detail, const Args&... args) {
    fail_parameter(param.statement, state, param.number, detail, args...);
    return nullptr;
}

/// Without a length the text is terminated, or fills the column size or the buffer length. Either
/// of these may be 0, which says nothing.
std::size_t unmeasured_size(const parameter& param, SQLSMALLINT c_type) {
    const bool wide = c_type == SQL_C_WCHAR;
    const SQLLEN size = param.record.precision, room = param.record.octet_length / (wide ? 2 : 1);
    // precision counts characters and octet_length bytes, hence the halving for wide text. With a
    // precision of 10 and 12 bytes, wide text has room for 6 and the limit is 6; for narrow text
    // it is max(10, 12) = 12. If one of them is 0, the maximum picks the other, and if neither is
    // positive only the terminator ends the text.
    const SQLLEN limit = wide && size > 0 && room > 0 ? std::min(size, room) : std::max(size, room);
    return terminated_size(param.buffers.data, c_type,
                           limit > 0 ? static_cast<std::size_t>(limit) : SIZE_MAX);
}

/// What the application gives the parameter as.
SQLSMALLINT source_c_type(const bq_field& record, const target_type& target) {
    // Unlike collected_c_type, which takes pieces of SQL_C_DEFAULT as text, this lets the target
    // decide: for a FLOAT64 such a buffer holds a double.
    return record.concise_type == SQL_C_DEFAULT ? target.default_c_type
                                                : readable_c_type(record.concise_type);
}

json_ptr convert_buffer(const parameter& param, const target_type& target) {
    const bq_field& record = param.record;
    const bq_buffers& buffers = param.buffers;
    const SQLSMALLINT c_type = source_c_type(record, target);
    if (c_type == 0) {
        return reject(param, sqlstate::restricted_type,
                      "unexpected source type %d found in %s for param %d", record.concise_type,
                      target.converter, param.number);
    }
    const void* length_at = buffers.octet_length ? buffers.octet_length : buffers.indicator;
    const SQLLEN length = length_at ? load<SQLLEN>(length_at) : SQL_NTS;
    // parameter_value has already dealt with NULL and data at execution by the indicator, so of
    // the negative lengths only SQL_NTS has a meaning here.
    if (length < 0 && length != SQL_NTS) {
        return reject(param, sqlstate::invalid_length, "parameter %d has the length %d",
                      param.number, length);
    }
    if (!buffers.data) {
        return reject(param, sqlstate::null_pointer, "parameter %d has no data", param.number);
    }
    // Bytes have no terminator that could show where they end.
    if (c_type == SQL_C_BINARY && !length_at) {
        return reject(param, sqlstate::restricted_type,
                      "binary type found without length information");
    }
    // A type of fixed size ignores the length, so an SQL_C_SLONG takes its 4 bytes whatever the
    // application stored there. Only a size of 0 makes the length count.
    auto size = static_cast<std::size_t>(c_type_size(c_type));
    if (size == 0) {
        size = !length_at          ? unmeasured_size(param, c_type)
               : length == SQL_NTS ? terminated_size(buffers.data, c_type)
                                   : static_cast<std::size_t>(length);
    }
    // Without a buffer length, every set of a column-wise array would read the first one's data.
    if (size > 0 && param.set > 0 &&
        buffers.data == get_pointers(*param.statement.apd, record, 0).data) {
        // A set with a length of 0 does not get here, since it reads no bytes from the shared
        // address.
        return reject(param, sqlstate::invalid_length,
                      "parameter %d is an array without a buffer length", param.number);
    }
    return target.convert(
        {param.statement, param.number, c_type, {buffers.data, size}, record.scale});
}

json_ptr parameter_value(const parameter& param, const target_type& target, param_use use) {
    const bq_field& record = param.record;
    // A missing indicator counts as 0, which is neither NULL nor a request for data.
    const SQLLEN indicator = param.buffers.indicator ? load<SQLLEN>(param.buffers.indicator) : 0;
    // Output parameters go as NULL without a look at their buffers, which hold nothing to send.
    if (is_one_of(record.parameter_type, {SQL_PARAM_OUTPUT, SQL_PARAM_OUTPUT_STREAM}) ||
        indicator == SQL_NULL_DATA) {
        return own_json(json_null());
    }
    if (!asks_for_data(indicator)) return convert_buffer(param, target);
    // A dry run sends NULL rather than depend on pieces, which may not have come.
    if (use == param_use::dry_run || record.collected == collected_value::null) {
        return own_json(json_null());
    }
    // An SQL_C_SLONG needs exactly 4 collected bytes, so an empty value_buffer is rejected below.
    // Text has no fixed size and skips that test, so with no bytes at all it is still converted,
    // as an empty text.
    const SQLSMALLINT c_type = collected_c_type(record);
    // No piece, or a record retyped since its pieces came, leaves no value of the type to read.
    if (const SQLLEN size = c_type_size(c_type);
        size > 0 && std::ssize(record.value_buffer) != size) {
        return reject(param, sqlstate::general, "parameter %d has no value of its type",
                      param.number);
    }
    return target.convert(
        {param.statement, param.number, c_type, record.value_buffer, record.scale});
}

const bq_field* described_record(bq_statement& statement, int number) {
    return statement.param_described ? find_record(statement.ipd, number) : nullptr;
}

/// An entry of the array; without a value it stands for a NULL of its type.
json_ptr parameter_entry(const bq_statement& statement, int number, const char* type,
                         json_ptr value) {
    json_ptr entry = own_json(json_pack("{s:{s:s}}", "parameterType", "type", type));
    if (value) {
        // The O format of jansson takes a reference of its own, so value can still release the one
        // it owns at return.
        set_member(entry.get(), "parameterValue",
                   own_json(json_pack("{s:O}", "value", value.get())));
    }
    // Named entries are called P1, P2 and so on, counted from 1 like the markers; positional ones
    // have only their order in the array to go by.
    if (!statement.connection.settings.positional_parameter) {
        set_member(entry.get(), "name", make_json_string(bq_wprintf("P%d", number)));
    }
    return entry;
}

json_ptr query_parameter(const parameter& param, param_use use) {
    bq_statement& statement = param.statement;
    const bq_field* described = described_record(statement, param.number);
    const auto target = get_target_type(effective_sql_type(param.record, described),
                                        described ? described->local_type_name : "");
    if (!target) {
        return reject(param, sqlstate::restricted_type,
                      "unexpected target type %d found in bq_append_param_data for param %d",
                      param.record.bound_type, param.number);
    }
    json_ptr value = parameter_value(param, *target, use);
    // Going on would send this parameter without a parameterValue, as parameter_entry does for an
    // unbound one, and hide the failure.
    if (!value) return nullptr;
    return parameter_entry(statement, param.number, target->name, std::move(value));
}

/// A marker without a value still has to have a type for the service to type the query around
/// it: the one it is described as, or else text, as the default description says.
json_ptr unbound_parameter(bq_statement& statement, int number) {
    const bq_field* described = described_record(statement, number);
    const auto target = described
                            ? get_target_type(described->concise_type, described->local_type_name)
                            : std::nullopt;
    // The null pointer leaves parameterValue out altogether, unlike own_json(json_null()), which
    // would send a JSON null.
    return parameter_entry(statement, number, target ? target->name : "STRING", nullptr);
}

const bq_field* bound_record(bq_statement& statement, int number) {
    const bq_field* record = find_record(*statement.apd, number);
    // Either pointer will do: an indicator alone is enough for a NULL or for data at execution.
    return record && (record->data_ptr || record->indicator_ptr) ? record : nullptr;
}

SQLRETURN not_bound(bq_statement& statement, int number) {
    log_msg(statement, trace::error, "Parameter %d is not bound", number);
    post_c_error_ext(statement, sqlstate::count_incorrect, number);
    return SQL_ERROR;
}

bool any_unbound(bq_statement& statement, int markers) {
    for (int number = 1; number <= markers; ++number) {
        if (!bound_record(statement, number)) return true;
    }
    return false;
}

}  // namespace

SQLRETURN bq_check_params(bq_statement& statement) {
    const int markers = statement.shape.found_param_count();
    const int records = get_field_count(*statement.apd);
    log_msg(statement, trace::detail, "bq_check_params, stmt_field_count=%d", markers);
    // The description only refines types, so the execution goes on without it and its records.
    if (!statement.param_described) bq_describe_parameters(statement, failure_records::dropped);
    // Only too few records are refused; those beyond the last marker are ignored.
    if (markers > records) {
        return refuse(statement, sqlstate::count_incorrect,
                      "Inconnect number of bound parameters %d %d", markers, records);
    }
    log_msg(statement, trace::detail, "bq_check_params, stmt_field_count=%d, apd->field_count=%d",
            markers, records);
    for (int number = 1; number <= markers; ++number) {
        // The dereference relies on the count check above, by which each number up to markers has
        // a record.
        const bq_field& record = *find_record(*statement.apd, number);
        log_msg(statement, trace::detail, "Checking param %d, ind=%p data=%p", number,
                record.indicator_ptr, record.data_ptr);
        if (!bound_record(statement, number)) return not_bound(statement, number);
    }
    return SQL_SUCCESS;
}

SQLRETURN bq_create_param_data(bq_statement& statement, std::size_t set, param_use use,
                               json_ptr& parameters) {
    const int markers = statement.shape.found_param_count();
    if (markers == 0) return SQL_SUCCESS;
    log_msg(statement, trace::detail, "adding data for %d parameters", markers);
    if (use == param_use::dry_run && !statement.param_described &&
        any_unbound(statement, markers)) {
        // The service types each NULL by the description; where that fails, they go as text.
        bq_describe_parameters(statement, failure_records::dropped);
    }
    parameters = own_json(json_array());
    for (int number = 1; number <= markers; ++number) {
        const bq_field* record = bound_record(statement, number);
        if (!record && use == param_use::dry_run) {
            append_element(parameters.get(), unbound_parameter(statement, number));
            continue;
        }
        if (!record) return not_bound(statement, number);
        json_ptr entry = query_parameter(
            {statement, number, set, *record, get_pointers(*statement.apd, *record, set)}, use);
        // The array is only partly filled at this point, so the caller may use it only after
        // SQL_SUCCESS.
        if (!entry) return SQL_ERROR;
        append_element(parameters.get(), std::move(entry));
    }
    return SQL_SUCCESS;
}

}  // namespace twbq
