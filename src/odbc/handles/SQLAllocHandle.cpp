/*
 * Makes environments, connections, statements and descriptors. The entry points all go through
 * __InternalSQLAllocHandle, which creates an environment directly when there is no input handle
 * and otherwise runs `allocate` in a frame on the parent, where errors are recorded. The ODBC 2
 * calls differ from SQLAllocHandle in passing a fixed type and SQL_OV_ODBC2; that behaviour value
 * is used only for a new connection.
 */
#include "odbc/frame.h"

namespace twbq {
namespace {

// The input is a live handle but may be of the wrong type, as when a statement is asked for on an
// environment. The error is posted on that input handle, since no new one exists to carry it.
template <class Parent>
Parent* parent_for(bq_handle_header& input, const char* kind) {
    if (auto* parent = handle_as<Parent>(&input)) return parent;
    log_msg(input, trace::error, "SQLAllocHandle: input handle %p is not of type %s, its %d",
            &input, kind, input.tag);
    fail(input, sqlstate::general, "Invalid input handle passed to SQLAllocHandle");
    return nullptr;
}

// Ownership passes to the application as a raw pointer, until SQLFreeHandle takes it back into a
// `unique_ptr`.
bq_handle_header* new_environment() {
    return std::make_unique<bq_environment>().release();
}

/// Null when `input` cannot be the parent of such a handle.
bq_handle_header* allocate(SQLSMALLINT type, bq_handle_header& input, SQLINTEGER behaviour) {
    const auto announce = [&](const char* kind, bq_handle_header* made) {
        log_msg(input, trace::detail, "SQLAllocHandle: allocated new %s %p", kind, made);
        return made;
    };
    // An environment needs no parent: here the input only carries the trace line.
    if (type == SQL_HANDLE_ENV) return announce("environment", new_environment());
    if (type == SQL_HANDLE_DBC) {
        auto* parent = parent_for<bq_environment>(input, "BQ_ENVIRONMENT_HANDLE");
        return parent ? announce("connection", &new_connection(*parent, behaviour)) : nullptr;
    }
    if (type != SQL_HANDLE_STMT && type != SQL_HANDLE_DESC) {
        log_msg(input, trace::error, "SQLAllocHandle: unexpected handle type %d", type);
        return nullptr;
    }
    auto* parent = parent_for<bq_connection>(input, "BQ_CONNECTION_HANDLE");
    if (!parent) return nullptr;
    return type == SQL_HANDLE_STMT ? announce("statement", &new_statement(*parent))
                                   : announce("descriptor", &new_descriptor(*parent));
}

}  // namespace

extern "C" {

SQLRETURN __InternalSQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output,
                                   SQLINTEGER behaviour) {
    // Set first, so that the output is null after any failure, including an invalid input handle
    // or an exception during allocation.
    if (output) *output = SQL_NULL_HANDLE;
    if (!input && type == SQL_HANDLE_ENV) {
        if (!output) return SQL_ERROR;
        // No handle exists yet that could hold a record, so `guarded` gets no caller and a failure
        // shows only as SQL_ERROR.
        return guarded(nullptr, [&] {
            *output = new_environment();
            return SQL_SUCCESS;
        });
    }
    // The frame takes no lock on the parent, so it does not wait for a call running there, and it
    // keeps the parent's records. Without an output pointer no EXIT line is written.
    const auto options = inner_frame(output ? exit_form::number : exit_form::none);
    return frame<bq_handle_header>(
        {"SQLAllocHandle", options}, input, [&](auto& parent) -> SQLRETURN {
            log_msg(parent, trace::entry, "SQLAllocHandle: input_handle=%p, handle type=%d", input,
                    type);
            if (!output)
                return refuse(parent, sqlstate::null_pointer, "SQLAllocHandle: output handle NULL");
            *output = allocate(type, parent, behaviour);
            return *output ? SQL_SUCCESS : SQL_ERROR;
        });
}

SQLRETURN SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) {
    return __InternalSQLAllocHandle(type, input, output, SQL_OV_ODBC3);
}

SQLRETURN SQLAllocEnv(SQLHENV* output) {
    return __InternalSQLAllocHandle(SQL_HANDLE_ENV, nullptr, output, SQL_OV_ODBC2);
}

SQLRETURN SQLAllocConnect(SQLHENV environment, SQLHDBC* output) {
    return __InternalSQLAllocHandle(SQL_HANDLE_DBC, environment, output, SQL_OV_ODBC2);
}

SQLRETURN SQLAllocStmt(SQLHDBC connection, SQLHSTMT* output) {
    return __InternalSQLAllocHandle(SQL_HANDLE_STMT, connection, output, SQL_OV_ODBC2);
}

}  // extern "C"
}  // namespace twbq
