#pragma once

#include "odbc/frame.h"
#include "query/bq_execute.h"

namespace twbq {

/// The frame of an entry point that may destroy its handle. Such work says so through its second
/// argument, and the EXIT line then goes to the handle's parent. The work clears the records once
/// it knows that no other call is inside (see `claim_alone`).
template <class Record, class Work>
SQLRETURN release_frame(const char* name, SQLHANDLE handle, Work&& work) {
    const frame_options options{.lock = false, .clear = false, .exit = exit_form::none};
    return frame<Record>({name, options}, handle, [&](Record& record, occupancy& inside) {
        bq_handle_header* const parent = record.parent;
        bool released = false;
        const SQLRETURN result = work(record, released);
        if (released) inside.forget_handle();
        if (bq_handle_header* survivor = released ? parent : &record) {
            log_msg(*survivor, trace::exit, "%s: return value=%d", name, result);
        }
        return result;
    });
}

/// Frees `record` through `release`, unless another call is inside it or a handle that goes with
/// it: then HY010, and nothing is freed or reset. `release` may refuse as well.
template <class Record, class Release>
SQLRETURN free_alone(Record& record, bool& released, Release&& release) {
    handle_claim alone = claim_alone(record, handle_mark::closing);
    if (!alone) return SQL_ERROR;
    const SQLRETURN result = release(record);
    if (result != SQL_SUCCESS) return result;
    alone.handle_freed();
    released = true;
    return result;
}

/// A statement's job is cancelled and its result dropped before it goes.
inline SQLRETURN drop_statement(bq_statement& statement) {
    bq_close_stmt(statement, true);
    release_statement(statement);
    return SQL_SUCCESS;
}

}  // namespace twbq
