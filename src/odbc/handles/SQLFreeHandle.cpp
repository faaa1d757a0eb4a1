#include "odbc/handles/release_frame.h"

namespace twbq {
namespace {

SQLRETURN release(bq_environment& environment) {
    const std::unique_ptr<bq_environment> owner(&environment);
    return SQL_SUCCESS;
}

SQLRETURN release(bq_connection& connection) {
    release_connection(connection);
    return SQL_SUCCESS;
}

SQLRETURN release(bq_statement& statement) {
    return drop_statement(statement);
}

/// A descriptor that a statement uses goes only between that statement's calls, and none of them
/// may begin until it has gone.
SQLRETURN release(bq_descriptor& descriptor) {
    bq_connection& connection = *extract_connection(descriptor);
    std::vector<handle_claim> users;
    bool busy = false;
    {
        const std::lock_guard lock(connection.list_mutex);
        for (bq_statement& statement : connection.statements) {
            if (statement.ard != &descriptor && statement.apd != &descriptor) continue;
            busy = !users.emplace_back(statement, handle_mark::held, 0);
            if (busy) break;
        }
    }
    if (busy) return fail(descriptor, sqlstate::sequence_error);
    release_descriptor(descriptor);
    return SQL_SUCCESS;
}

template <class Record>
SQLRETURN release_as(bq_handle_header& handle, bool& released) {
    auto* record = handle_as<Record>(&handle);
    if (!record) {
        clear_errors(handle);
        log_msg(handle, trace::error, "SQLFreeHandle: invalid handle");
        return SQL_INVALID_HANDLE;
    }
    if constexpr (std::is_same_v<Record, bq_descriptor>) {
        if (record->implicit) {
            clear_errors(handle);
            return fail(handle, sqlstate::implicit_descriptor);
        }
    }
    return free_alone(*record, released, [](Record& doomed) { return release(doomed); });
}

SQLRETURN release_by_type(SQLSMALLINT type, bq_handle_header& handle, bool& released) {
    switch (type) {
        case SQL_HANDLE_ENV: return release_as<bq_environment>(handle, released);
        case SQL_HANDLE_DBC: return release_as<bq_connection>(handle, released);
        case SQL_HANDLE_STMT: return release_as<bq_statement>(handle, released);
        case SQL_HANDLE_DESC: return release_as<bq_descriptor>(handle, released);
        default:
            clear_errors(handle);
            log_msg(handle, trace::error, "SQLFreeHandle: unexpeceted handle type %d", type);
            return SQL_ERROR;
    }
}

}  // namespace

extern "C" {

SQLRETURN __InternalSQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
    return release_frame<bq_handle_header>(
        "SQLFreeHandle", handle, [&](auto& record, bool& released) {
            log_msg(record, trace::entry, "SQLFreeHandle: input_handle=%p, handle type=%d", handle,
                    type);
            return release_by_type(type, record, released);
        });
}

SQLRETURN SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
    return __InternalSQLFreeHandle(type, handle);
}

SQLRETURN SQLFreeEnv(SQLHENV environment) {
    return __InternalSQLFreeHandle(SQL_HANDLE_ENV, environment);
}

SQLRETURN SQLFreeConnect(SQLHDBC connection) {
    return __InternalSQLFreeHandle(SQL_HANDLE_DBC, connection);
}

}  // extern "C"
}  // namespace twbq
