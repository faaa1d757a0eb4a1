#pragma once

#include "runtime/bq_format.h"
#include "runtime/bq_hand.h"

namespace twbq {

/// Each level is also the trace flag that lets it through; a continuation line goes with `detail`.
enum class trace { entry = 1, exit = 2, detail = 4, error = 8, packet = 16, continuation = 4096 };

constexpr int trace_every_level = 31;
constexpr int trace_per_process = 32;
constexpr int trace_in_memory = 64;

inline bool traces(const bq_handle_header& handle, trace level) {
    const trace flag = level == trace::continuation ? trace::detail : level;
    return handle.trace_flags.load(std::memory_order_relaxed) & static_cast<int>(flag);
}

/// Writes one entry, followed by a dump of `packet`. A line that cannot be written is dropped.
void write_entry(bq_handle_header& handle, source_line where, trace level, std::string_view packet,
                 std::string_view format, format_args args);

template <class... Args>
void log_msg(bq_handle_header& handle, trace level, located_format<sizeof...(Args)> format,
             const Args&... args) {
    if (traces(handle, level)) [[unlikely]] {
        write_entry(handle, format.where, level, {}, format.text, {make_format_arg(args)...});
    }
}

/// The caller leaves every secret out of `packet`.
template <class... Args>
void log_pkt(bq_handle_header& handle, std::string_view packet,
             located_format<sizeof...(Args)> format, const Args&... args) {
    if (traces(handle, trace::packet)) [[unlikely]] {
        write_entry(handle, format.where, trace::packet, packet, format.text,
                    {make_format_arg(args)...});
    }
}

void set_log_file(bq_connection& connection, std::string_view name);

}  // namespace twbq
