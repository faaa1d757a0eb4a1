/*
 * Keeps the type fields of a descriptor record in agreement and fills in the attributes that
 * depend on them. Both update functions first let derive_type_fields settle the concise type, the
 * verbose type and the datetime subcode from the one that was set, then look the concise type up
 * in a table: one for C types, one for SQL types. bq_perform_consistency_checks judges a record
 * without deriving anything, and unbinds it on failure. Lookups in the two rule tables go through
 * odbc3_type, so the date and time codes of ODBC 2 find the same rows as those of ODBC 3.
 */
#include "runtime/bq_type_rules.h"

#include "runtime/bq_err.h"
#include "runtime/bq_table.h"

namespace twbq {
namespace {

struct c_type_rule {
    SQLSMALLINT id;
    SQLLEN size;  ///< 0 where the buffer decides.
    SQLLEN display_size, precision, scale, length, radix;
    const char* name;
    const char* prefix = "";
    const char* suffix = "";
};

constexpr c_type_rule c_type_rules[] = {
    {SQL_C_CHAR, 0, 0, 0, 0, 1, 0, "char", "'", "'"},
    {SQL_C_WCHAR, 0, 0, 0, 0, 1, 0, "nchar", "'", "'"},
    {SQL_C_BINARY, 0, 0, 0, 0, 0, 0, "binary", "0x"},
    {SQL_C_SBIGINT, 8, 20, 0, 0, 20, 0, "bigint"},
    {SQL_C_UBIGINT, 8, 20, 0, 0, 20, 0, "bigint"},
    {SQL_C_DOUBLE, 8, 15, 53, 0, 15, 2, "double"},
    {SQL_C_FLOAT, 4, 15, 24, 0, 15, 2, "float"},
    {SQL_C_LONG, 4, 10, 0, 0, 10, 0, "int"},
    {SQL_C_SLONG, 4, 10, 0, 0, 10, 0, "int"},
    {SQL_C_ULONG, 4, 10, 0, 0, 10, 0, "int"},
    {SQL_C_SHORT, 2, 5, 0, 0, 5, 0, "smallint"},
    {SQL_C_SSHORT, 2, 5, 0, 0, 5, 0, "smallint"},
    {SQL_C_USHORT, 2, 5, 0, 0, 5, 0, "smallint"},
    {SQL_C_BIT, 1, 1, 0, 0, 1, 0, "bit"},
    {SQL_C_TINYINT, 1, 1, 0, 0, 1, 0, "bit"},
    {SQL_C_STINYINT, 1, 1, 0, 0, 1, 0, "bit"},
    {SQL_C_UTINYINT, 1, 1, 0, 0, 1, 0, "bit"},
    {SQL_C_NUMERIC, sizeof(SQL_NUMERIC_STRUCT), 0, 38, 0, 38, 10, "numeric"},
    {SQL_C_TYPE_DATE, sizeof(SQL_DATE_STRUCT), 10, 0, 0, 10, 0, "date", "{d '", "'}"},
    {SQL_C_TYPE_TIME, sizeof(SQL_TIME_STRUCT), 8, 0, 0, 8, 0, "time", "{t '", "'}"},
    {SQL_C_TYPE_TIMESTAMP, sizeof(SQL_TIMESTAMP_STRUCT), 23, 3, 6, 23, 0, "timestamp", "{ts '",
     "'}"},
    {SQL_C_GUID, sizeof(SQLGUID), 36, 36, 0, 36, 0, "uniqueidentifier"},
};

// Null for a code without a row, among them SQL_C_DEFAULT and the interval types.
const c_type_rule* find_rule(SQLLEN c_type) {
    return find_row(c_type_rules, odbc3_type(c_type));
}

struct default_c_type {
    SQLSMALLINT id, c_type;
};

// The ids are SQL types and also signed or unsigned C codes, which map to themselves. Decimal,
// binary, date and time types are missing because bq_map_default answers for them before it looks
// here.
constexpr default_c_type default_c_types[] = {
    {SQL_BIT, SQL_C_BIT},
    {SQL_TINYINT, SQL_C_UTINYINT},
    {SQL_C_UTINYINT, SQL_C_UTINYINT},
    {SQL_C_STINYINT, SQL_C_STINYINT},
    {SQL_SMALLINT, SQL_C_SSHORT},
    {SQL_C_SSHORT, SQL_C_SSHORT},
    {SQL_C_USHORT, SQL_C_USHORT},
    {SQL_INTEGER, SQL_C_SLONG},
    {SQL_C_SLONG, SQL_C_SLONG},
    {SQL_C_ULONG, SQL_C_ULONG},
    {SQL_BIGINT, SQL_C_SBIGINT},
    {SQL_C_SBIGINT, SQL_C_SBIGINT},
    {SQL_C_UBIGINT, SQL_C_UBIGINT},
    {SQL_REAL, SQL_C_FLOAT},
    {SQL_FLOAT, SQL_C_DOUBLE},
    {SQL_DOUBLE, SQL_C_DOUBLE},
    {SQL_WCHAR, SQL_C_WCHAR},
    {SQL_WVARCHAR, SQL_C_WCHAR},
    {SQL_WLONGVARCHAR, SQL_C_WCHAR},
    {SQL_GUID, SQL_C_GUID},
};

/// What setting an SQL type resets, as ODBC has it; the other types keep the record's sizes.
struct sql_type_rule {
    SQLSMALLINT id;
    // An empty optional leaves the record's value alone, whereas 0 overwrites it.
    std::optional<SQLLEN> length, precision, scale = {};
};

constexpr sql_type_rule sql_type_rules[] = {
    {SQL_CHAR, 1, 0},         {SQL_VARCHAR, 1, 0},
    {SQL_WCHAR, 1, 0},        {SQL_WVARCHAR, 1, 0},
    {SQL_DECIMAL, {}, 38, 0}, {SQL_NUMERIC, {}, 38, 0},
    {SQL_FLOAT, {}, 53},      {SQL_TYPE_DATE, {}, 0},
    {SQL_TYPE_TIME, {}, 0},   {SQL_TYPE_TIMESTAMP, {}, 6},
};

/// The SQL and C type codes that are neither dates nor intervals.
bool is_plain_type(SQLLEN code) {
    // The ranges rest on the numbering in the ODBC headers. The third runs from -11 to 8 and takes
    // in the binary and wide types; 0 is no type. SQL_VARCHAR is 12 and is named apart, since 9 to
    // 11 belong to the dates and times of ODBC 2.
    return (code >= SQL_C_UTINYINT && code <= SQL_C_SBIGINT) ||
           (code >= SQL_C_ULONG && code <= SQL_C_SSHORT) ||
           (code >= SQL_GUID && code <= SQL_DOUBLE && code != SQL_UNKNOWN_TYPE) ||
           code == SQL_VARCHAR;
}

/// False when the fields contradict each other.
bool derive_type_fields(bq_field& record, type_source source) {
    SQLLEN& code = record.datetime_interval_code;
    // The concise type decides: SQL_TYPE_TIMESTAMP gives SQL_DATETIME with subcode 3, SQL_C_SLONG
    // gives itself with subcode 0.
    if (source == type_source::concise_type) {
        code = datetime_code(record.concise_type);
        record.type = code ? SQL_DATETIME : record.concise_type;
    } else if (source == type_source::type && record.type != SQL_DATETIME) {
        code = 0;
        record.concise_type = record.type;
    } else if (source == type_source::type || code != 0) {
        // Reached when the type was set to SQL_DATETIME or the subcode to something other than 0.
        // SQL_DATETIME alone does not say which type is meant, so the subcode must already be
        // valid. A subcode set to 0 takes no branch and changes nothing.
        if (!is_datetime_code(code)) return false;
        record.type = SQL_DATETIME;
        record.concise_type = datetime_type(code, SQL_OV_ODBC3);
    }
    return true;
}

void apply_rule(bq_field& record, const c_type_rule& rule) {
    // A size of 0 keeps the buffer length already in the record. This comes first because the
    // display sizes of text and bytes are computed from octet_length.
    if (rule.size > 0) record.octet_length = rule.size;
    record.display_size = rule.display_size;
    record.length = rule.length;
    if (rule.id == SQL_C_CHAR) record.display_size = record.octet_length;
    // A wide unit takes two bytes.
    if (rule.id == SQL_C_WCHAR) record.display_size = record.octet_length / 2;
    if (rule.id == SQL_C_BINARY) {
        record.length = record.octet_length;
        // Two hexadecimal digits a byte and two characters more: 10 bytes give 22. The sum is
        // unsigned because octet_length has not been checked yet and signed overflow would be
        // undefined.
        record.display_size = static_cast<SQLLEN>(2 * static_cast<SQLULEN>(record.length) + 2);
    }
    // These three types leave the record's datetime_interval_precision as it was; the others reset
    // it, to 3 for a timestamp and to 0 otherwise.
    if (!is_one_of(rule.id, {SQL_C_SBIGINT, SQL_C_UBIGINT, SQL_C_GUID})) {
        record.datetime_interval_precision = rule.id == SQL_C_TYPE_TIMESTAMP ? rule.precision : 0;
    }
    record.precision = rule.precision;
    record.scale = rule.scale;
    record.num_prec_radix = rule.radix;
    record.fixed_prec_scale = SQL_FALSE;
    record.literal_prefix = rule.prefix;
    record.literal_suffix = rule.suffix;
    record.type_name = record.local_type_name = rule.name;
}

SQLRETURN check_record(bq_handle_header& caller, const bq_field& record) {
    const auto& state = sqlstate::inconsistent_descriptor;
    const SQLLEN concise = record.concise_type;
    const bool dated =
        record.type == SQL_DATETIME && is_datetime_code(record.datetime_interval_code);
    // A date or time type needs SQL_DATETIME and a valid subcode beside it; any other concise type
    // must be a plain one.
    if (!(datetime_code(concise) ? dated : is_plain_type(concise))) return fail(caller, state);
    if (!dated && !is_plain_type(record.type)) return fail(caller, state);

    const bool decimal = is_decimal_type(concise);
    const bool sized = is_one_of(concise, {SQL_CHAR, SQL_VARCHAR, SQL_WCHAR, SQL_WVARCHAR});
    if (decimal && record.scale < 0) return fail(caller, state, "Negative scale value");
    if ((decimal || sized) && record.precision < 0) {
        return fail(caller, state, "Negative precision value");
    }
    // Negative values have been reported above with their own message, so only 0 is left to refuse
    // here.
    if (decimal && record.precision == 0) return fail(caller, state, "Invalid precision value");
    if (record.octet_length < 0) return fail(caller, state, "Negative octet length value");
    return SQL_SUCCESS;
}

}  // namespace

SQLRETURN bq_update_desc_type(bq_handle_header& caller, bq_field& record, type_source source) {
    if (!derive_type_fields(record, source)) return fail(caller, sqlstate::inconsistent_descriptor);
    // Emptied before the lookup, so that a type without a rule does not keep the names of the
    // former one. The type fields stay changed in that case.
    record.literal_prefix = record.literal_suffix = record.type_name = record.local_type_name = "";
    const c_type_rule* rule = find_rule(record.concise_type);
    if (!rule) return fail(caller, sqlstate::invalid_c_type);
    apply_rule(record, *rule);
    return SQL_SUCCESS;
}

SQLRETURN bq_update_sql_type(bq_handle_header& caller, bq_field& record, type_source source) {
    if (!derive_type_fields(record, source) || !bq_sql_type_check(record.concise_type)) {
        return fail(caller, sqlstate::inconsistent_descriptor);
    }
    // SQL_NUMERIC sets precision 38 and scale 0 but keeps the length; SQL_BIGINT has no row and
    // keeps all three.
    if (const sql_type_rule* rule = find_row(sql_type_rules, odbc3_type(record.concise_type))) {
        record.length = rule->length.value_or(record.length);
        record.precision = rule->precision.value_or(record.precision);
        record.scale = rule->scale.value_or(record.scale);
    }
    return SQL_SUCCESS;
}

SQLRETURN bq_perform_consistency_checks(bq_handle_header& caller, bq_field& record) {
    if (check_record(caller, record) != SQL_ERROR) return SQL_SUCCESS;
    unbind(record);
    return SQL_ERROR;
}

SQLSMALLINT bq_map_default(SQLLEN sql_type, bool char_numerics, SQLLEN buffer_length) {
    if (is_decimal_type(sql_type)) return char_numerics ? SQL_C_CHAR : SQL_C_NUMERIC;
    if (is_binary_type(sql_type)) return SQL_C_BINARY;
    // Answers with the ODBC 2 code; find_rule accepts it like that of ODBC 3.
    if (const SQLSMALLINT code = datetime_code(sql_type)) return datetime_type(code, SQL_OV_ODBC2);
    const default_c_type* row = find_row(default_c_types, sql_type);
    if (!row) return SQL_C_CHAR;
    // A buffer of exactly 4 bytes cannot hold a 64-bit integer, so the 32-bit type of the same
    // signedness is chosen.
    if (buffer_length == 4 && row->c_type == SQL_C_SBIGINT) return SQL_C_SLONG;
    if (buffer_length == 4 && row->c_type == SQL_C_UBIGINT) return SQL_C_ULONG;
    return row->c_type;
}

bool bq_c_type_check(SQLLEN code) {
    // Wider than the rule table: SQL_C_DEFAULT and the intervals pass here, though c_type_size
    // gives 0 for them.
    return find_rule(code) || code == SQL_C_DEFAULT ||
           (code >= SQL_C_INTERVAL_YEAR && code <= SQL_C_INTERVAL_MINUTE_TO_SECOND);
}

bool bq_sql_type_check(SQLLEN code) {
    return is_plain_type(code) || datetime_code(code);
}

SQLLEN c_type_size(SQLLEN c_type) {
    const c_type_rule* rule = find_rule(c_type);
    return rule ? rule->size : 0;
}

}  // namespace twbq
