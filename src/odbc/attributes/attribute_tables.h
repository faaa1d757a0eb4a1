#pragma once

#include "odbc/text_io.h"
#include "runtime/bq_conn.h"
#include "runtime/bq_table.h"

namespace twbq {

/// Which generation of functions was called: the "Option" ones of ODBC 2, or the "Attr" ones.
enum class api { odbc2, odbc3 };

struct statement_attribute {
    SQLINTEGER id;
    attribute_value bq_statement_attributes::*field;
    bool has_connection_default = true;
};

inline constexpr statement_attribute statement_attributes[] = {
    {SQL_ATTR_CURSOR_SENSITIVITY, &bq_statement_attributes::cursor_sensitivity},
    {SQL_ATTR_CURSOR_SCROLLABLE, &bq_statement_attributes::cursor_scrollable},
    {SQL_ATTR_QUERY_TIMEOUT, &bq_statement_attributes::query_timeout},
    {SQL_ATTR_MAX_ROWS, &bq_statement_attributes::max_rows},
    {SQL_ATTR_NOSCAN, &bq_statement_attributes::noscan},
    {SQL_ATTR_MAX_LENGTH, &bq_statement_attributes::max_length},
    {SQL_ATTR_ASYNC_ENABLE, &bq_statement_attributes::async_enable},
    {SQL_BIND_TYPE, &bq_statement_attributes::bind_type},
    {SQL_ATTR_CURSOR_TYPE, &bq_statement_attributes::cursor_type},
    {SQL_ATTR_CONCURRENCY, &bq_statement_attributes::concurrency},
    {SQL_ATTR_KEYSET_SIZE, &bq_statement_attributes::keyset_size},
    {SQL_ROWSET_SIZE, &bq_statement_attributes::rowset_size},
    {SQL_ATTR_SIMULATE_CURSOR, &bq_statement_attributes::simulate_cursor},
    {SQL_ATTR_RETRIEVE_DATA, &bq_statement_attributes::retrieve_data},
    {SQL_ATTR_USE_BOOKMARKS, &bq_statement_attributes::use_bookmarks},
    {SQL_ATTR_ENABLE_AUTO_IPD, &bq_statement_attributes::enable_auto_ipd, false},
    {SQL_ATTR_FETCH_BOOKMARK_PTR, &bq_statement_attributes::fetch_bookmark_ptr, false},
    {SQL_ATTR_METADATA_ID, &bq_statement_attributes::metadata_id, false},
};

/// The one cursor there is: forward-only, read-only, insensitive and synchronous. Each of these
/// attributes takes only a value that says so; the value in force stays against any other.
struct cursor_attribute {
    SQLINTEGER id;
    SQLULEN offered, also_offered;
};

inline constexpr cursor_attribute cursor_attributes[] = {
    {SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_FORWARD_ONLY, SQL_CURSOR_FORWARD_ONLY},
    {SQL_ATTR_CONCURRENCY, SQL_CONCUR_READ_ONLY, SQL_CONCUR_READ_ONLY},
    {SQL_ATTR_CURSOR_SCROLLABLE, SQL_NONSCROLLABLE, SQL_NONSCROLLABLE},
    {SQL_ATTR_CURSOR_SENSITIVITY, SQL_INSENSITIVE, SQL_UNSPECIFIED},
    {SQL_ATTR_ASYNC_ENABLE, SQL_ASYNC_ENABLE_OFF, SQL_ASYNC_ENABLE_OFF},
};

/// SQL_SUCCESS when the value may be stored; SQL_SUCCESS_WITH_INFO, with 01S02 posted, when it
/// asks for a cursor that the driver cannot give.
inline SQLRETURN check_cursor_value(bq_handle_header& handle, SQLINTEGER id, SQLULEN value) {
    const cursor_attribute* row = find_row(cursor_attributes, id);
    if (!row || value == row->offered || value == row->also_offered) return SQL_SUCCESS;
    return warn(handle, sqlstate::option_changed, "Option value changed");
}

enum class descriptor_slot { ard, apd, ird, ipd };

inline bq_descriptor& descriptor_in(bq_statement& statement, descriptor_slot slot) {
    bq_descriptor* const in_use[] = {statement.ard, statement.apd, &statement.ird, &statement.ipd};
    return *in_use[static_cast<int>(slot)];
}

/// A statement attribute that is a header field of a descriptor in use. It goes before a row of
/// `statement_attributes` with the same number.
struct descriptor_attribute {
    SQLINTEGER id;
    descriptor_slot slot;
    SQLSMALLINT field;
};

inline constexpr descriptor_attribute descriptor_attributes[] = {
    {SQL_ATTR_ROW_ARRAY_SIZE, descriptor_slot::ard, SQL_DESC_ARRAY_SIZE},
    {SQL_ATTR_ROW_BIND_TYPE, descriptor_slot::ard, SQL_DESC_BIND_TYPE},
    {SQL_ATTR_ROW_BIND_OFFSET_PTR, descriptor_slot::ard, SQL_DESC_BIND_OFFSET_PTR},
    {SQL_ATTR_ROW_OPERATION_PTR, descriptor_slot::ard, SQL_DESC_ARRAY_STATUS_PTR},
    {SQL_ATTR_ROW_STATUS_PTR, descriptor_slot::ird, SQL_DESC_ARRAY_STATUS_PTR},
    {SQL_ATTR_ROWS_FETCHED_PTR, descriptor_slot::ird, SQL_DESC_ROWS_PROCESSED_PTR},
    {SQL_ATTR_PARAMSET_SIZE, descriptor_slot::apd, SQL_DESC_ARRAY_SIZE},
    {SQL_ATTR_PARAM_BIND_TYPE, descriptor_slot::apd, SQL_DESC_BIND_TYPE},
    {SQL_ATTR_PARAM_BIND_OFFSET_PTR, descriptor_slot::apd, SQL_DESC_BIND_OFFSET_PTR},
    {SQL_ATTR_PARAM_OPERATION_PTR, descriptor_slot::apd, SQL_DESC_ARRAY_STATUS_PTR},
    {SQL_ATTR_PARAM_STATUS_PTR, descriptor_slot::ipd, SQL_DESC_ARRAY_STATUS_PTR},
    {SQL_ATTR_PARAMS_PROCESSED_PTR, descriptor_slot::ipd, SQL_DESC_ROWS_PROCESSED_PTR},
};

/// Every statement attribute is an SQLULEN, but of the ODBC 2 options only four grew to that.
inline answer statement_answer(SQLINTEGER id, SQLULEN value, api version) {
    const bool grown =
        is_one_of(id, {SQL_KEYSET_SIZE, SQL_MAX_LENGTH, SQL_MAX_ROWS, SQL_ROWSET_SIZE});
    if (version == api::odbc3 || grown) return static_cast<SQLLEN>(value);
    return static_cast<SQLINTEGER>(value);
}

struct connection_attribute {
    SQLINTEGER id;
    attribute_value bq_connection_attributes::*field;
    api since;
};

inline constexpr connection_attribute connection_attributes[] = {
    {SQL_ATTR_ACCESS_MODE, &bq_connection_attributes::access_mode, api::odbc2},
    {SQL_ATTR_AUTOCOMMIT, &bq_connection_attributes::autocommit, api::odbc2},
    {SQL_ATTR_LOGIN_TIMEOUT, &bq_connection_attributes::login_timeout, api::odbc2},
    {SQL_ATTR_TXN_ISOLATION, &bq_connection_attributes::txn_isolation, api::odbc2},
    {SQL_ATTR_QUIET_MODE, &bq_connection_attributes::quiet_mode, api::odbc2},
    {SQL_ATTR_PACKET_SIZE, &bq_connection_attributes::packet_size, api::odbc2},
    {SQL_ATTR_CONNECTION_TIMEOUT, &bq_connection_attributes::connection_timeout, api::odbc3},
    {SQL_ATTR_AUTO_IPD, &bq_connection_attributes::auto_ipd, api::odbc3},
    {SQL_ATTR_METADATA_ID, &bq_connection_attributes::metadata_id, api::odbc3},
};

/// Where the connection keeps an attribute or a default for its statements; null when nowhere.
inline attribute_value* stored_attribute(bq_connection& connection, SQLINTEGER id, api version) {
    if (const auto* row = find_row(connection_attributes, id)) {
        return row->since <= version ? &(connection.attributes.*row->field) : nullptr;
    }
    const auto* row = find_row(statement_attributes, id);
    if (!row || !row->has_connection_default) return nullptr;
    return &(connection.attributes.stmt_defaults.*row->field);
}

/// The tracing and translation attributes, which are the driver manager's business.
constexpr bool is_managers_attribute(SQLINTEGER id) {
    return id >= SQL_ATTR_TRACE && id <= SQL_ATTR_TRANSLATE_OPTION;
}

/// SQL_ATTR_ASYNC_DBC_NOTIFICATION_CALLBACK is in none of the headers.
constexpr bool is_async_attribute(SQLINTEGER id) {
    constexpr SQLINTEGER notification_callback = 120;
    return id == SQL_ATTR_ASYNC_DBC_FUNCTIONS_ENABLE || id == notification_callback;
}

}  // namespace twbq
