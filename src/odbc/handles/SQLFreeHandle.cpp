#include "odbc/handles/release_frame.h"

namespace twbq {
namespace {

void release(bq_environment& environment) {
    const std::unique_ptr<bq_environment> owner(&environment);
}

void release(bq_connection& connection) {
    release_connection(connection);
}

void release(bq_statement& statement) {
    drop_statement(statement);
}

void release(bq_descriptor& descriptor) {
    release_descriptor(descriptor);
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
    return free_alone(*record, released, [](Record& doomed) { release(doomed); });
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
