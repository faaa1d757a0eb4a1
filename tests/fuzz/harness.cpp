/*
 * Gives the fuzz targets their entry point and their checks. Each input starts with an emptied
 * trace and fresh handles, which go to the target's fuzz(). A REQUIRE that does not hold ends in
 * abort(), which libFuzzer reports as a crash together with the input. What the driver writes to
 * its trace lands in trace_output, where a target can search it.
 */
#include "harness.h"

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>

namespace twbq {
namespace {

std::string trace_output;

}  // namespace

void violated(const char* file, int line, const char* condition) {
    std::fprintf(stderr, "%s:%d: does not hold: %s\n", file, line, condition);
    std::abort();
}

void take_switches(handles& held, std::string_view& input) {
    const auto [line, rest] = split_once(input, '\n');
    input = rest;
    bq_settings& settings = held.connection.settings;
    for (const char letter : line) {
        // The |= keeps a switch on once it is set, so letters may repeat and stand in any order.
        // Of several digits the last one counts: "H12" leaves max_string_len at 2.
        settings.hp_timestamp |= letter == 'H';
        settings.bn_as_varchar |= letter == 'B';
        settings.time_as_timestamp |= letter == 'T';
        settings.positional_parameter |= letter == 'P';
        settings.expand_escape |= letter == 'E';
        if (letter == 'L') held.statement.trace_flags = trace_every_level;
        if (letter == 'V') held.environment.odbc_version = SQL_OV_ODBC3;
        if (is_digit(letter)) settings.max_string_len = letter - '0';
    }
}

const std::string& traced_text() {
    return trace_output;
}

bool take_records(bq_handle_header& handle) {
    const bool any = get_msg_count(handle) > 0;
    clear_errors(handle);
    return any;
}

// The linker sends the trace's open() and write() here.

extern "C" int __real_open(const char* path, int flags, ...);

extern "C" int __wrap_open(const char*, int, ...) {
    return __real_open("/dev/null", O_WRONLY);
}

extern "C" ssize_t __wrap_write(int, const char* bytes, std::size_t size) {
    trace_output.append(bytes, size);
    return static_cast<ssize_t>(size);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    trace_output.clear();
    handles held;
    fuzz(held, {reinterpret_cast<const char*>(data), size});
    return 0;
}

}  // namespace twbq
