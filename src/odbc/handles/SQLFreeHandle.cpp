/*
 * Frees a handle of the type that the caller names. The entry points lead through `release_frame`
 * and `release_by_type` to `release_as`, which checks that handle and type agree before anything
 * is released. Descriptors then go through `free_descriptor`, because the statements that use them
 * must be held too; the other types go through `free_alone`. `released` carries back whether the
 * record is gone, after which nothing may touch it.
 */
#include "odbc/handles/release_frame.h"

namespace twbq {
namespace {

// The `unique_ptr` takes back the ownership that `new_environment` gave up, and destroys the
// environment on return.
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

/// A descriptor that statements use goes only between their calls, and none of them may begin
/// until it has gone. They are claimed under the list lock, so that no other statement takes the
/// descriptor up meanwhile, and two frees never wait for each other's claims.
SQLRETURN free_descriptor(bq_descriptor& descriptor, bool& released) {
    bq_connection& connection = *extract_connection(descriptor);
    {
        const std::lock_guard lock(connection.list_mutex);
        std::vector<bq_handle_header*> users;
        for (bq_statement& statement : connection.statements) {
            // A statement may use the descriptor for its rows, its parameters or both. The single
            // test lists it once even then, so it is not claimed twice.
            if (statement.ard == &descriptor || statement.apd == &descriptor) {
                users.push_back(&statement);
            }
        }
        std::vector<handle_claim> claims;
        if (claim_others(descriptor, users, claims)) {
            // The descriptor is claimed last, when its users are already held. From then on a
            // frame that is refused by the `closing` mark answers SQL_INVALID_HANDLE.
            handle_claim alone(descriptor, handle_mark::closing);
            if (alone) {
                // The claim object outlives the record, so it is told of the release beforehand.
                alone.handle_freed();
                release_descriptor(descriptor);
                released = true;
                return SQL_SUCCESS;
            }
        }
    }
    // By here the list lock and all the claims have been given back, as `refuse_for_others`
    // requires: it tries a claim of its own on the descriptor.
    return refuse_for_others(descriptor);
}

template <class Record>
SQLRETURN release_as(bq_handle_header& handle, bool& released) {
    auto* record = handle_as<Record>(&handle);
    // A type that does not match the handle, such as SQL_HANDLE_STMT with a connection, ends here
    // with nothing released.
    if (!record) {
        clear_errors(handle);
        log_msg(handle, trace::error, "SQLFreeHandle: invalid handle");
        return SQL_INVALID_HANDLE;
    }
    if constexpr (std::is_same_v<Record, bq_descriptor>) {
        // An implicit descriptor belongs to its statement and goes with it; the application may
        // free only those that it allocated.
        if (record->implicit) {
            clear_errors(handle);
            return fail(handle, sqlstate::implicit_descriptor);
        }
    }
    if constexpr (std::is_same_v<Record, bq_descriptor>) {
        return free_descriptor(*record, released);
    } else {
        // The lambda selects the `release` overload for this type; the bare name of an overloaded
        // function could not be deduced as an argument.
        return free_alone(*record, released, [](Record& doomed) { return release(doomed); });
    }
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
