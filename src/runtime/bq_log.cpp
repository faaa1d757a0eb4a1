/*
 * Formats one trace entry for a handle and sends it either to the memory ring or straight to the
 * trace file. write_entry builds header and message in a stack buffer, then takes the
 * environment's trace_mutex and picks the destination from the trace flags. Both destinations lay
 * out packet bytes with dump_rows. set_log_file takes the same mutex, so the log name cannot
 * change while an entry that borrows it is being written.
 */
#include "runtime/bq_log.h"

#include <algorithm>
#include <chrono>

#include "runtime/bq_env.h"
#include "runtime/bq_log_file.h"
#include "runtime/bq_log_mem.h"

namespace twbq {
namespace {

// Header and message share one buffer of this size. A packet dump does not count towards it, since
// it goes out row by row.
constexpr std::size_t entry_limit = 2048;

std::string_view handle_type_str(const bq_handle_header& handle) {
    switch (handle.tag) {
        case handle_tag::BQ_ENVIRONMENT_HANDLE: return "(ENV)";
        case handle_tag::BQ_CONNECTION_HANDLE: return "(CONN)";
        case handle_tag::BQ_STATEMENT_HANDLE: return "(STMT)";
        case handle_tag::BQ_DESCRIPTOR_HANDLE: return "(DESC)";
    }
    return "";
}

std::string_view get_mode(trace level) {
    switch (level) {
        case trace::entry: return "ENTRY:\t";
        case trace::exit: return "EXIT:\t";
        case trace::detail: return "DETAIL:\t";
        case trace::error: return "ERROR:\t";
        case trace::packet: return "PKTDUMP:\t";
        case trace::continuation: return "+\t";
    }
    return "UNKNOWN MODE";
}

std::string_view write_header(std::span<char> buffer, const bq_handle_header& handle,
                              source_line where, trace level) {
    // A continuation line belongs to the entry before it, so it carries the thread identity but no
    // time, source line or handle.
    if (level == trace::continuation) {
        return bq_sprintf(buffer, "\t\t[TID=%X]%s ", bq_getpid(), get_mode(level));
    }
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    // Without a slash rfind returns npos, and npos + 1 wraps to 0, so the whole name is kept.
    const std::string_view path = where.file;
    // The time is split into seconds and a six-digit remainder: 1'500'042 microseconds print as
    // 1.500042.
    return bq_sprintf(buffer, "TWBQ:[TID=%X][TIME=%d.%06d][%s:%d][%p%s]\n\t\t%s ", bq_getpid(),
                      now.count() / 1'000'000, now.count() % 1'000'000,
                      path.substr(path.rfind('/') + 1), where.line, &handle,
                      handle_type_str(handle), get_mode(level));
}

constexpr std::size_t row_bytes = 16;
constexpr std::string_view row_indent = "          ";

/// Hands each row of the dump of `packet` to `emit`.
template <class Emit>
void dump_rows(std::string_view packet, Emit emit) {
    constexpr std::string_view digits = "0123456789ABCDEF";
    // An indent of 10, 16 times 3 columns of hex and a gap of 2 put the characters at column 60,
    // so a full row is 76 wide.
    constexpr std::size_t characters_at = row_indent.size() + 3 * row_bytes + 2;
    for (std::size_t start = 0; start < packet.size(); start += row_bytes) {
        const std::string_view bytes = packet.substr(start, row_bytes);
        char row[characters_at + row_bytes];
        std::ranges::fill(row, ' ');
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // char may be signed, and the shift then copies the sign bit; the mask keeps the index
            // within 0 to 15. Byte 0xE9 gives E and then 9.
            row[row_indent.size() + 3 * i] = digits[(bytes[i] >> 4) & 0xF];
            row[row_indent.size() + 3 * i + 1] = digits[bytes[i] & 0xF];
            // Bytes from 0x80 up fail one of the two comparisons whether char is signed or not,
            // and show as a dot.
            row[characters_at + i] = bytes[i] >= ' ' && bytes[i] <= '~' ? bytes[i] : '.';
        }
        // A short last row keeps its unused hex columns blank, so its characters still line up: 20
        // bytes give one row of 76 and one of 64.
        emit(std::string_view(row, characters_at + bytes.size()));
    }
}

void store_entry(log_target target, trace level, std::string_view entry, std::string_view packet) {
    write_log_buf(target, entry);
    if (!packet.empty()) {
        write_log_buf(target, "");
        dump_rows(packet, [&](std::string_view row) { write_log_buf(target, row); });
        write_log_buf(target, "");
    }
    // This comes after the packet rows, so that the dump which an error sets off includes them.
    if (level == trace::error) dump_log();
}

void file_entry(log_target target, std::string_view entry, std::string_view packet) {
    log_file file(target);
    file.write_line(entry);
    if (packet.empty()) return;
    file.write_line("");
    dump_rows(packet, [&](std::string_view row) { file.write_line(row); });
    file.write_line(packet.size() % row_bytes == 0 ? row_indent : "");
}

}  // namespace

void write_entry(bq_handle_header& handle, source_line where, trace level, std::string_view packet,
                 std::string_view format, format_args args) {
    const bq_connection* connection = extract_connection(handle);
    // The log file name belongs to a connection, so an entry for a handle that has none is
    // dropped.
    if (!connection) return;

    char buffer[entry_limit];
    std::size_t size = write_header(buffer, handle, where, level).size();
    size += bq_vsprintf(std::span(buffer).subspan(size), non_ascii::escape, format, args).size();

    // Formatting is finished by now, which keeps the lock short. The name below is only a view of
    // the connection's string, so the lock has to last until the entry is out.
    const std::lock_guard lock(extract_environment(handle).trace_mutex);
    const int flags = handle.trace_flags;
    const log_target target{connection->log_file, (flags & trace_per_process) != 0};
    if (flags & trace_in_memory) {
        store_entry(target, level, {buffer, size}, packet);
    } else {
        file_entry(target, {buffer, size}, packet);
    }
}

void set_log_file(bq_connection& connection, std::string_view name) {
    const std::lock_guard lock(extract_environment(connection).trace_mutex);
    connection.log_file = name;
}

}  // namespace twbq
