/*
 * Reads connection attributes for the ODBC 3 calls and for the older option calls, in narrow and
 * wide forms. Both paths ask stored_answer first, and what the connection does not store as a
 * number goes on to the catalog, the other special cases or a refusal. The paths differ in the api
 * version they pass, which decides the attributes that are found and the width of the number
 * written.
 */
#include "odbc/attributes/attribute_tables.h"
#include "odbc/frame.h"

namespace twbq {
namespace {

// Empty when nothing is stored under this number for this version; the caller then tries its
// special cases.
std::optional<answer> stored_answer(bq_connection& connection, SQLINTEGER id, api version) {
    const attribute_value* value = stored_attribute(connection, id, version);
    if (!value) return std::nullopt;
    // A number without a row in connection_attributes is a default for statements and has the
    // width of a statement attribute. Under ODBC 2, SQL_MAX_ROWS goes out as an SQLLEN but
    // SQL_QUERY_TIMEOUT as an SQLINTEGER.
    if (!find_row(connection_attributes, id)) return statement_answer(id, *value, version);
    if (id == SQL_ATTR_QUIET_MODE) return static_cast<SQLLEN>(*value);  // A window handle.
    return static_cast<SQLINTEGER>(*value);
}

bq_string current_catalog(bq_connection& connection) {
    // Before connecting there is no working catalog to ask, so the name that set_catalog saved is
    // given back.
    if (connection.connected) return working_catalog(connection).project_id;
    return connection.attributes.requested_catalog.value_or("");
}

SQLRETURN get_attribute(const char* name, SQLHDBC handle, SQLINTEGER id, const out_buffer& out) {
    return frame<bq_connection>(name, handle, [&](bq_connection& connection) {
        log_msg(connection, trace::entry,
                "%s: connection_handle=%p, attribute=%d, value=%p, buffer_len=%d, string_length=%p",
                name, handle, id, out.data, out.capacity, out.length_pointer());
        if (const auto value = stored_answer(connection, id, api::odbc3)) {
            return write_answer(out, *value);
        }
        if (id == SQL_ATTR_CURRENT_CATALOG) {
            return return_text(connection, out, current_catalog(connection));
        }
        if (id == SQL_ATTR_CONNECTION_DEAD && !out.wide) {
            // The question is whether the connection is dead, so a connected one answers
            // SQL_CD_FALSE.
            return write_answer(out, SQLINTEGER(connection.connected ? SQL_CD_FALSE : SQL_CD_TRUE));
        }
        if (is_async_attribute(id)) return write_answer(out, SQLINTEGER{0});
        if (is_managers_attribute(id) || id == SQL_ATTR_ANSI_APP) {
            return fail(connection, sqlstate::general,
                        "unexpected internal error in %s, unknown type 0", name);
        }
        return refuse(connection, sqlstate::invalid_attribute, "%s: unexpected attribute %d", name,
                      id);
    });
}

template <class Char>
SQLRETURN get_option(const char* name, SQLHDBC handle, SQLUSMALLINT option, SQLPOINTER value) {
    return frame<bq_connection>(name, handle, [&](bq_connection& connection) {
        log_msg(connection, trace::entry, "%s: connection_handle=%p, option=%d, value=%p", name,
                handle, option, value);
        // An option call has no argument for the buffer size, so the buffer must hold
        // SQL_MAX_OPTION_STRING_LENGTH, and there is nowhere to return a length.
        const out_buffer out =
            bytes_of<Char, SQLINTEGER>(value, SQL_MAX_OPTION_STRING_LENGTH, nullptr);
        if (const auto stored = stored_answer(connection, option, api::odbc2)) {
            return write_answer(out, *stored);
        }
        if (option != SQL_CURRENT_QUALIFIER) {
            return refuse(connection, sqlstate::odbc2_invalid_option,
                          "SQLGetConnectOption: unexpected option %d", option);
        }
        const SQLRETURN written = write_text(out, current_catalog(connection));
        if (out.wide || written == SQL_SUCCESS) return report_write(connection, written);
        return warn(connection, sqlstate::notice, "string data right truncated");
    });
}

}  // namespace

extern "C" SQLRETURN SQLGetConnectAttr(SQLHDBC handle, SQLINTEGER id, SQLPOINTER value,
                                       SQLINTEGER capacity, SQLINTEGER* length) {
    return get_attribute(__func__, handle, id, bytes_of<SQLCHAR>(value, capacity, length));
}

extern "C" SQLRETURN SQLGetConnectAttrW(SQLHDBC handle, SQLINTEGER id, SQLPOINTER value,
                                        SQLINTEGER capacity, SQLINTEGER* length) {
    return get_attribute(__func__, handle, id, bytes_of<SQLWCHAR>(value, capacity, length));
}

extern "C" SQLRETURN SQLGetConnectOption(SQLHDBC handle, SQLUSMALLINT option, SQLPOINTER value) {
    return get_option<SQLCHAR>(__func__, handle, option, value);
}

extern "C" SQLRETURN SQLGetConnectOptionW(SQLHDBC handle, SQLUSMALLINT option, SQLPOINTER value) {
    return get_option<SQLWCHAR>(__func__, handle, option, value);
}

}  // namespace twbq
