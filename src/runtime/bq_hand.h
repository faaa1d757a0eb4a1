#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "runtime/bq_str.h"

namespace twbq {

enum class handle_tag : std::int32_t {
    BQ_ENVIRONMENT_HANDLE = 23120,
    BQ_CONNECTION_HANDLE,
    BQ_STATEMENT_HANDLE,
    BQ_DESCRIPTOR_HANDLE,
};

struct bq_diag_record {
    SQLINTEGER native;
    std::string_view sqlstate;
    bq_string message;
    SQLINTEGER column_number;
    SQLLEN row_number = SQL_NO_ROW_NUMBER;  ///< The row of a rowset or the parameter set, from 1.
    bool refusal = false;  ///< HY010 for a call that found another inside the handle.
};

/// What keeps a new call out of a handle, or holds it back for a moment.
enum class handle_mark : std::uint64_t {
    closing = 1ull << 63,  ///< Being freed: nothing may touch it any more.
    held = 1ull << 62,     ///< Held by the call inside it alone, which frees nothing.
    /// Held for a moment by a call that waits for nothing meanwhile that a call here could hold:
    /// what meets it waits until it is given back.
    passing = 1ull << 61,
};

/// How a call counts in the handles that it is inside.
enum class presence {
    uses,    ///< Nothing may claim the handle beside it.
    passes,  ///< It only reads the records or cancels: a claim waits for it to leave.
};

/// What every handle begins with. The application holds its address, so it never moves.
struct bq_handle_header {
    bq_handle_header(handle_tag tag, bq_handle_header* parent)
        : tag(tag), parent(parent), trace_flags(parent ? parent->trace_flags.load() : 0) {}

    const handle_tag tag;
    bq_handle_header* const parent;
    std::atomic<int> trace_flags;

    /// Held for the whole of an entry point.
    std::mutex call_mutex;

    /// Calls under way on this handle and on the handles that it owns, each counted by its
    /// `presence`, with a `handle_mark`.
    std::atomic<std::uint64_t> occupancy = 0;

    /// The records have a lock of their own, because SQLCancel posts beside a running call.
    mutable std::mutex diag_mutex;
    std::vector<bq_diag_record> diag_list;
    int error_position = 0;
};

/// The record behind a handle; null for a null handle and for one of another kind.
template <class Record>
Record* handle_as(SQLHANDLE handle) {
    auto* header = static_cast<bq_handle_header*>(handle);
    if constexpr (!std::is_same_v<Record, bq_handle_header>) {
        if (header && header->tag != Record::own_tag) return nullptr;
    }
    return static_cast<Record*>(header);
}

/// Counts a call in its handle and in each handle that owns it, for as long as it lives, so that
/// none of them is freed or held alone meanwhile. The call only passes through until it is admitted
/// (while it waits for its lock, say), and on the way in it waits out each passing claim. The count
/// is taken even where a mark refuses the call, so that a handle that is only held stays safe to
/// post on.
class occupancy {
public:
    explicit occupancy(bq_handle_header& handle);
    ~occupancy();
    occupancy(const occupancy&) = delete;
    occupancy& operator=(const occupancy&) = delete;

    /// The strongest mark found on the way in, if any.
    std::optional<handle_mark> refusal() const { return refused; }

    /// From now on the call uses its handles.
    void admit();

    /// For a call that has freed its handle: only the owners are left, and the handle is not
    /// touched again.
    void forget_handle() { ++first; }

private:
    static constexpr std::size_t deepest = 4;  // An implicit descriptor, up to its environment.
    std::array<bq_handle_header*, deepest> chain{};
    std::size_t first = 0, count = 0;
    std::optional<handle_mark> refused;
    bool admitted = false;
};

/// Marks a handle for the call that makes the claim, when no other call uses the handle or any
/// handle that it owns: the test and the mark are one step, so that no call can slip in between.
/// Calls that only pass through are waited for. `own_calls` is 1 for the handle of the claiming
/// call, 0 for another. The mark goes with the claim, unless the handle has been freed.
class handle_claim {
public:
    handle_claim(bq_handle_header& handle, handle_mark mark, std::uint32_t own_calls = 1);
    handle_claim(handle_claim&& other) noexcept
        : handle(std::exchange(other.handle, nullptr)), mark(other.mark) {}
    ~handle_claim();
    handle_claim& operator=(handle_claim&&) = delete;

    /// False, with nothing marked, while another call is inside.
    explicit operator bool() const { return handle != nullptr; }
    void handle_freed() { handle = nullptr; }

private:
    bq_handle_header* handle;
    handle_mark mark;
};

/// Takes the call lock of `handle` unless a call that uses it is inside. A call that only passes
/// through, or one that changes a descriptor that `handle` uses, holds the lock for a moment, and
/// is waited for. `own_calls` counts the caller's own call in `handle`, as for a claim.
std::unique_lock<std::mutex> lock_unless_busy(bq_handle_header& handle, std::uint32_t own_calls);

/// 1 when a call on `handle` is counted in `owner` (see `occupancy`), else 0.
std::uint32_t calls_counted(bq_handle_header& handle, const bq_handle_header& owner);

struct bq_environment;
struct bq_connection;

bq_environment& extract_environment(bq_handle_header& handle);

/// Null for an environment.
bq_connection* extract_connection(bq_handle_header& handle);

}  // namespace twbq
