/*
 * Sets connection attributes for the ODBC 3 calls and the older option calls, which share
 * set_attribute and differ in the api version. The catalog is the one value read as text; any
 * other is a number carried in the pointer argument. A number with a place in the connection is
 * checked and then stored, and the rest are ignored, acted on or refused.
 */
#include "odbc/attributes/attribute_tables.h"
#include "odbc/frame.h"
#include "service/bq_session.h"

namespace twbq {
namespace {

constexpr SQLULEN smallest_packet = 512;

/// Accepted without effect. The bare numbers are private to driver managers.
bool is_ignored(SQLINTEGER id, api version) {
    if (is_one_of(id, {1041, 1042, 1061, 1064, SQL_ATTR_ENLIST_IN_DTC, SQL_ATTR_ENLIST_IN_XA})) {
        return true;
    }
    if (version == api::odbc2) return id == 1051;
    return id == 30002 || id == SQL_ATTR_ANSI_APP || is_managers_attribute(id);
}

// The levels are separate bits, and exactly one must be given: 2 (read committed) passes, but 3,
// which joins two levels, does not.
bool is_isolation_level(SQLULEN value) {
    return is_one_of(value, {SQL_TXN_READ_UNCOMMITTED, SQL_TXN_READ_COMMITTED,
                             SQL_TXN_REPEATABLE_READ, SQL_TXN_SERIALIZABLE});
}

// An empty optional means that the text could not be copied, not that the caller gave no name.
SQLRETURN set_catalog(bq_connection& connection, text_setting project) {
    if (!project) {
        return refuse(connection, sqlstate::no_memory,
                      "SQLSetConnectAttr: failed to create catalog string");
    }
    // A live connection switches project at once, with no dataset. Otherwise the name is only
    // kept, and current_catalog in SQLGetConnectAttr reports it until the connection is made.
    if (connection.connected) return set_project_and_dataset(connection, {std::move(*project), {}});
    connection.attributes.requested_catalog = std::move(project);
    return SQL_SUCCESS;
}

/// SQL_SUCCESS when the value may be stored; otherwise what the call returns.
SQLRETURN check_value(const char* name, bq_connection& connection, SQLINTEGER id, SQLULEN value,
                      api version) {
    const bool odbc2 = version == api::odbc2;
    // Defaults for statements pass the same cursor check as the statements' own attributes, so a
    // connection cannot hold a cursor type that a statement would turn down.
    if (const SQLRETURN kept = check_cursor_value(connection, id, value); kept != SQL_SUCCESS) {
        return kept;
    }
    // Turning autocommit off gives a warning, not an error: the call returns SQL_SUCCESS_WITH_INFO
    // and the old value stays.
    if (id == SQL_ATTR_AUTOCOMMIT && value != SQL_AUTOCOMMIT_ON) {
        return warn(connection, sqlstate::option_changed,
                    "Option value changed, Manual Commit not available");
    }
    if (id == SQL_ATTR_TXN_ISOLATION && !is_isolation_level(value)) {
        log_msg(connection, odbc2 ? trace::detail : trace::error, "%s: TXN_ISOLATION value %d",
                name, value);
        return fail(connection, odbc2 ? sqlstate::odbc2_invalid_value : sqlstate::invalid_value);
    }
    if (id == SQL_ATTR_AUTO_IPD && value != SQL_FALSE) {
        return fail(connection, sqlstate::invalid_attribute);
    }
    if (id == SQL_PACKET_SIZE && odbc2 && connection.connected) {
        return refuse(connection, sqlstate::odbc2_invalid_now,
                      "%s: cant set packet size when connected", name);
    }
    // With 256, an option call warns and keeps the old size; 512 is the smallest that is stored.
    if (id == SQL_PACKET_SIZE && odbc2 && value < smallest_packet) {
        log_msg(connection, trace::error, "%s: cant set packet size to %d, min is 512", name,
                value);
        return warn(connection, sqlstate::option_changed, "Option value changed");
    }
    return SQL_SUCCESS;
}

SQLRETURN set_number(const char* name, bq_connection& connection, SQLINTEGER id, SQLULEN value,
                     api version) {
    if (attribute_value* stored = stored_attribute(connection, id, version)) {
        // The check posts its own diagnostics and runs before the lock is taken; the mutex covers
        // just the write. Any result but SQL_SUCCESS leaves the stored value alone, warnings
        // included.
        const SQLRETURN result = check_value(name, connection, id, value, version);
        const std::lock_guard lock(connection.list_mutex);
        if (result == SQL_SUCCESS) *stored = value;
        return result;
    }
    if (is_ignored(id, version)) return SQL_SUCCESS;
    // An attribute that came with ODBC 3, such as SQL_ATTR_CONNECTION_TIMEOUT, is not found for an
    // option call and ends here. The cases below are therefore reached by the ODBC 3 calls alone.
    if (version == api::odbc2) {
        return refuse(connection, sqlstate::odbc2_invalid_option, "%s: unexpected option %d", name,
                      id);
    }
    if (id == SQL_ATTR_RESET_CONNECTION) {
        bq_reset_connection_attr(connection);
        return SQL_SUCCESS;
    }
    if (is_async_attribute(id)) return fail(connection, sqlstate::invalid_attribute);
    return refuse(connection, sqlstate::invalid_attribute, "%s: unexpected attribute %d", name, id);
}

template <class Char>
SQLRETURN set_attribute(const char* name, SQLHDBC handle, SQLINTEGER id, SQLPOINTER value,
                        SQLINTEGER length, api version) {
    return frame<bq_connection>(name, handle, [&](bq_connection& connection) {
        if (version == api::odbc2) {
            log_msg(connection, trace::entry, "%s: connection_handle=%p, option=%d, value=%p", name,
                    handle, id, value);
        } else {
            log_msg(connection, trace::entry,
                    "%s: connection_handle=%p, attribute=%d, value=%p, string_length=%d", name,
                    handle, id, value, length);
        }
        // The pointer is the number itself here and must not be dereferenced.
        if (id != SQL_ATTR_CURRENT_CATALOG) {
            return set_number(name, connection, id, reinterpret_cast<SQLULEN>(value), version);
        }
        // A length of -5 is refused, while SQL_NTS, also negative, marks terminated text. The
        // option calls have no length and pass SQL_NTS.
        if (length < 0 && length != SQL_NTS) return fail(connection, sqlstate::invalid_length);
        return set_catalog(connection, read_text(text_of_bytes<Char>(value, length)));
    });
}

}  // namespace

extern "C" SQLRETURN SQLSetConnectAttr(SQLHDBC handle, SQLINTEGER id, SQLPOINTER value,
                                       SQLINTEGER length) {
    return set_attribute<SQLCHAR>(__func__, handle, id, value, length, api::odbc3);
}

extern "C" SQLRETURN SQLSetConnectAttrW(SQLHDBC handle, SQLINTEGER id, SQLPOINTER value,
                                        SQLINTEGER length) {
    return set_attribute<SQLWCHAR>(__func__, handle, id, value, length, api::odbc3);
}

extern "C" SQLRETURN SQLSetConnectOption(SQLHDBC handle, SQLUSMALLINT option, SQLULEN value) {
    return set_attribute<SQLCHAR>(__func__, handle, option, reinterpret_cast<SQLPOINTER>(value),
                                  SQL_NTS, api::odbc2);
}

extern "C" SQLRETURN SQLSetConnectOptionW(SQLHDBC handle, SQLUSMALLINT option, SQLULEN value) {
    return set_attribute<SQLWCHAR>(__func__, handle, option, reinterpret_cast<SQLPOINTER>(value),
                                   SQL_NTS, api::odbc2);
}

}  // namespace twbq
