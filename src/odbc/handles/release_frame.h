#pragma once

#include "odbc/frame.h"

namespace twbq {

/// The frame of an entry point that may destroy its handle. Such work says so through its second
/// argument, and the EXIT line then goes to the handle's parent.
template <class Record, class Work>
SQLRETURN release_frame(const char* name, SQLHANDLE handle, Work&& work) {
    const frame_options options{.lock = false, .exit = exit_form::none};
    return frame<Record>({name, options}, handle, [&](Record& record) {
        bq_handle_header* const parent = record.parent;
        bool released = false;
        const SQLRETURN result = work(record, released);
        if (bq_handle_header* survivor = released ? parent : &record) {
            log_msg(*survivor, trace::exit, "%s: return value=%d", name, result);
        }
        return result;
    });
}

}  // namespace twbq
