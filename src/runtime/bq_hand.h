#pragma once

#include <atomic>
#include <mutex>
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

struct bq_environment;
struct bq_connection;

bq_environment& extract_environment(bq_handle_header& handle);

/// Null for an environment.
bq_connection* extract_connection(bq_handle_header& handle);

}  // namespace twbq
