#pragma once

#include <span>
#include <vector>

#include "runtime/bq_env.h"
#include "runtime/bq_err.h"
#include "service/bq_wait.h"

namespace twbq {

/// How the EXIT line shows the return code. `none` leaves the line to the work.
enum class exit_form { number, name, none };

struct frame_options {
    bool lock = true;
    bool wait = true;  ///< Else HY010 at once while a call that uses the handle holds the lock.
    bool clear = true;
    exit_form exit = exit_form::number;
    presence counts_as = presence::uses;
};

constexpr frame_options named_exit{.exit = exit_form::name};

/// For what changes descriptors, which must not wait for a call that may wait on the service.
constexpr frame_options refuse_if_busy{.wait = false};

/// For what runs inside the frame of another entry point.
constexpr frame_options inner_frame(exit_form exit) {
    return {.lock = false, .clear = false, .exit = exit};
}

/// For what only reads the diagnostics or cancels, which no claim on the handle is refused for.
constexpr frame_options passing_frame(exit_form exit) {
    return {.lock = false, .clear = false, .exit = exit, .counts_as = presence::passes};
}

struct entry_point {
    entry_point(const char* name, frame_options options = {}, const char* file = __builtin_FILE(),
                int line = __builtin_LINE())
        : name(name), options(options), where(file, line) {}

    const char* name;
    frame_options options;
    source_line where;
};

/// The one place where an exception becomes a diagnostic, on `caller` when there is one.
template <class Work>
SQLRETURN guarded(bq_handle_header* caller, Work&& work) {
    try {
        return static_cast<SQLRETURN>(work());
    } catch (const wait_stopped& stop) {
        if (caller) post_stop(*caller, stop);
    } catch (const std::bad_alloc&) {
        if (caller) fail(*caller, sqlstate::no_memory);
    } catch (const std::length_error&) {
        if (caller) fail(*caller, sqlstate::no_memory);
    } catch (const std::exception& error) {
        if (caller) fail(*caller, sqlstate::general, "%s", error.what());
    }
    return SQL_ERROR;
}

/// Runs an entry point's `work`, which begins with its ENTRY line, on the record behind `handle`.
/// Work that may free the record or hold it alone takes the call's `occupancy` as well.
template <class Record, class Work>
SQLRETURN frame(const entry_point& entry, SQLHANDLE handle, Work&& work) {
    Record* const record = handle_as<Record>(handle);
    if (!record) return SQL_INVALID_HANDLE;
    occupancy inside(*record);
    if (inside.refusal() == handle_mark::closing) return SQL_INVALID_HANDLE;
    if (inside.refusal()) return post_refusal(*record);
    std::unique_lock lock(record->call_mutex, std::defer_lock);
    if (entry.options.lock) {
        if (entry.options.wait) {
            lock.lock();
        } else if (!(lock = lock_unless_busy(*record, 0))) {
            return post_refusal(*record);
        }
    }
    if (entry.options.counts_as == presence::uses) inside.admit();
    if (entry.options.clear) clear_errors(*record);
    if constexpr (std::is_same_v<Record, bq_statement>) {
        // SQLCancel on an idle statement has no effect: it is not meant for the next call.
        if (entry.options.lock) record->cancel_requested = false;
    }

    const SQLRETURN result = guarded(record, [&] {
        if constexpr (std::is_invocable_v<Work&, Record&, occupancy&>) {
            return work(*record, inside);
        } else {
            return work(*record);
        }
    });
    if constexpr (std::is_same_v<Record, bq_statement>) {
        if (lock.owns_lock()) keep_counts(*record);
    }

    if (entry.options.exit != exit_form::none && traces(*record, trace::exit)) {
        const bool named = entry.options.exit == exit_form::name;
        write_entry(*record, entry.where, trace::exit, {},
                    named ? "%s: return value=%r" : "%s: return value=%d",
                    {make_format_arg(entry.name), make_format_arg(result)});
    }
    return result;
}

/// Claims `record` for the running call (see `handle_claim`) and clears its records. While another
/// call is inside, that call's records stay, and a refusal joins them.
inline handle_claim claim_alone(bq_handle_header& record, handle_mark mark) {
    handle_claim claim(record, mark);
    if (claim) {
        clear_errors(record);
    } else {
        post_refusal(record);
    }
    return claim;
}

/// Claims for the running call, whose handle is `caller`, each of `others` in turn, or none when
/// one cannot be had. The claims are passing: a call that meets one waits for it, so the running
/// call must give them back without waiting for anything that such a call may hold.
inline bool claim_others(bq_handle_header& caller, std::span<bq_handle_header* const> others,
                         std::vector<handle_claim>& claims) {
    for (bq_handle_header* other : others) {
        if (!claims.emplace_back(*other, handle_mark::passing, calls_counted(caller, *other))) {
            claims.clear();
            return false;
        }
    }
    return true;
}

/// The refusal of a call that could not have all the handles that it needed, once it has given
/// back those that it took: the handle's records are cleared unless another call is inside it.
inline SQLRETURN refuse_for_others(bq_handle_header& record) {
    if (const handle_claim alone(record, handle_mark::passing); alone) clear_errors(record);
    return post_refusal(record);
}

}  // namespace twbq
