#pragma once

#include "runtime/bq_desc.h"

namespace twbq {

/// Which of a record's three type fields was set; the other two follow from it.
enum class type_source { concise_type, interval_code, type };

/// Brings the type fields into agreement and fills in what follows from the C type.
SQLRETURN bq_update_desc_type(bq_handle_header& caller, bq_field& record, type_source source);

/// The same for a record of an implementation parameter descriptor, whose types are SQL types.
/// What follows from them is ODBC's defaults; the type names stay those that the service gave.
SQLRETURN bq_update_sql_type(bq_handle_header& caller, bq_field& record, type_source source);

/// A record that fails is left unbound: after an error the application may well free its buffers.
SQLRETURN bq_perform_consistency_checks(bq_handle_header& caller, bq_field& record);

/// The C type that SQL_C_DEFAULT stands for when binding to `sql_type`.
SQLSMALLINT bq_map_default(SQLLEN sql_type, bool char_numerics, SQLLEN buffer_length);

bool bq_c_type_check(SQLLEN code);
bool bq_sql_type_check(SQLLEN code);

/// SQL_CODE_DATE, SQL_CODE_TIME or SQL_CODE_TIMESTAMP for the codes of ODBC 2 and 3, else 0.
constexpr SQLSMALLINT datetime_code(SQLLEN concise_type) {
    switch (concise_type) {
        case SQL_DATE:
        case SQL_TYPE_DATE: return SQL_CODE_DATE;
        case SQL_TIME:
        case SQL_TYPE_TIME: return SQL_CODE_TIME;
        case SQL_TIMESTAMP:
        case SQL_TYPE_TIMESTAMP: return SQL_CODE_TIMESTAMP;
        default: return 0;
    }
}

/// True for SQL_CODE_DATE, SQL_CODE_TIME and SQL_CODE_TIMESTAMP.
constexpr bool is_datetime_code(SQLLEN code) {
    return code >= SQL_CODE_DATE && code <= SQL_CODE_TIMESTAMP;
}

/// The concise type of a date or time code in one version of ODBC.
constexpr SQLSMALLINT datetime_type(SQLLEN code, SQLINTEGER odbc_version) {
    const int date = odbc_version == SQL_OV_ODBC2 ? SQL_DATE : SQL_TYPE_DATE;
    return static_cast<SQLSMALLINT>(date + code - SQL_CODE_DATE);
}

/// The same type, with a date or time code of ODBC 2 replaced by that of ODBC 3.
constexpr SQLLEN odbc3_type(SQLLEN type) {
    const SQLSMALLINT code = datetime_code(type);
    return code ? datetime_type(code, SQL_OV_ODBC3) : type;
}

constexpr bool is_character_type(SQLLEN type) {
    return type == SQL_CHAR || type == SQL_VARCHAR || type == SQL_LONGVARCHAR ||
           type == SQL_WCHAR || type == SQL_WVARCHAR || type == SQL_WLONGVARCHAR;
}

constexpr bool is_binary_type(SQLLEN type) {
    return type == SQL_BINARY || type == SQL_VARBINARY || type == SQL_LONGVARBINARY;
}

constexpr bool is_decimal_type(SQLLEN type) {
    return type == SQL_NUMERIC || type == SQL_DECIMAL;
}

/// The size of a value of a fixed-size C type; 0 for every other code.
SQLLEN c_type_size(SQLLEN c_type);

}  // namespace twbq
