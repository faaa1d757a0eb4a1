#include "odbc/handles/release_frame.h"
#include "query/bq_execute.h"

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
    bq_close_stmt(statement, true);
    release_statement(statement);
    return SQL_SUCCESS;
}

SQLRETURN release(bq_descriptor& descriptor) {
    if (descriptor.implicit) return fail(descriptor, sqlstate::implicit_descriptor);
    release_descriptor(descriptor);
    return SQL_SUCCESS;
}

template <class Record>
SQLRETURN release_as(bq_handle_header& handle) {
    if (auto* record = handle_as<Record>(&handle)) return release(*record);
    log_msg(handle, trace::error, "SQLFreeHandle: invalid handle");
    return SQL_INVALID_HANDLE;
}

SQLRETURN release_by_type(SQLSMALLINT type, bq_handle_header& handle) {
    switch (type) {
        case SQL_HANDLE_ENV: return release_as<bq_environment>(handle);
        case SQL_HANDLE_DBC: return release_as<bq_connection>(handle);
        case SQL_HANDLE_STMT: return release_as<bq_statement>(handle);
        case SQL_HANDLE_DESC: return release_as<bq_descriptor>(handle);
        default:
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
            const SQLRETURN result = release_by_type(type, record);
            released = result == SQL_SUCCESS;
            return result;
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
