/*
 * Does one of four jobs by option: closes the cursor, unbinds the columns, unbinds the parameters
 * or drops the statement. The first three keep the statement and run in an ordinary frame. A drop
 * needs the release path, because the record does not outlive the call.
 */
#include "odbc/descriptors/changes.h"
#include "odbc/handles/release_frame.h"

namespace twbq {
namespace {

// An explicit descriptor can serve several statements, so it must be held before its records
// change, and the unbinding then shows in all of them. Without the hold nothing is changed.
SQLRETURN unbind_all(bq_statement& statement, bq_descriptor& descriptor) {
    const descriptor_hold hold(statement, {&descriptor});
    if (!hold) return SQL_ERROR;
    descriptor.records.clear();
    // The bookmark record is kept apart from `records`, so clearing those would leave it bound.
    unbind(descriptor.bookmark_record);
    return SQL_SUCCESS;
}

SQLRETURN free_statement(bq_statement& statement, SQLUSMALLINT option) {
    switch (option) {
        // Unlike SQLCloseCursor, this branch does not itself clear the `ird` records or the
        // `described` flag.
        case SQL_CLOSE: bq_close_stmt(statement, false); break;
        case SQL_UNBIND: return unbind_all(statement, *statement.ard);
        case SQL_RESET_PARAMS: return unbind_all(statement, *statement.apd);
        default:
            log_msg(statement, trace::error, "SQLFreeStmt: unexpected option=%d", option);
            return fail(statement, sqlstate::general,
                        "unexpected option %d supplied to SQLFreeStmt", option);
    }
    return SQL_SUCCESS;
}

}  // namespace

extern "C" SQLRETURN SQLFreeStmt(SQLHSTMT handle, SQLUSMALLINT option) {
    const auto entry = [&](bq_statement& statement) {
        log_msg(statement, trace::entry, "SQLFreeStmt: statement_handle=%p, option=%d", handle,
                option);
    };
    if (option != SQL_DROP) {
        // Like a drop, these never wait for a call that is inside: it may wait on the service for
        // as long as that takes.
        return frame<bq_statement>({__func__, refuse_if_busy}, handle, [&](auto& statement) {
            entry(statement);
            return free_statement(statement, option);
        });
    }
    return release_frame<bq_statement>(__func__, handle, [&](auto& statement, bool& released) {
        entry(statement);
        // `released` is passed on so that the frame learns whether the statement still exists.
        return free_alone(statement, released, drop_statement);
    });
}

}  // namespace twbq
