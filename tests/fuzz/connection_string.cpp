// An input is a connection string.

#include <algorithm>

#include "harness.h"
#include "odbc/connect/settings.h"
#include "runtime/bq_log_mem.h"

/// Stands in for odbc.ini: the data source "full" has a value for every key, and no other has any.
extern "C" int SQLGetPrivateProfileString(const char* section, const char*, const char*,
                                          char* value, int, const char*) {
    if (std::string_view(section) != "full") return 0;
    std::ranges::copy("4", value);
    return 1;
}

namespace twbq {
namespace {

constexpr std::string_view dye = "~";

bool is_secret(std::string_view key) {
    constexpr std::string_view keys[] = {"ProxyPassword", "Refresh_Token", "Consumer_Secret", "PWD",
                                         "Password"};
    return std::ranges::any_of(keys, [&](auto known) { return equals_nocase(key, known); });
}

/// The same string with dye at the end of every part of its secret values, and nowhere else.
std::string with_dyed_secrets(std::string_view string) {
    std::string dyed;
    for (bool first = true; !string.empty(); first = false) {
        const auto [piece, rest] = bq_split_string(string, ';');
        const auto [key, value] = bq_split_string(piece, '=');
        const bool secret = is_secret(key) && !value.empty();
        if (!first) dyed += ';';
        for (const char c : piece) {
            if (secret && c == ';') dyed += dye;
            dyed += c == dye[0] ? '-' : c;
        }
        if (secret) dyed += dye;
        string = rest;
    }
    return dyed;
}

/// Values are written without added braces and up to a zero, so not all of them read back.
bool reads_back(std::string_view string) {
    return std::ranges::count(string, '{') == std::ranges::count(string, '}') &&
           string.find('\0') == string.npos;
}

}  // namespace

void fuzz(handles& held, std::string_view input) {
    const std::string string = with_dyed_secrets(to_utf8(input));
    REQUIRE(!contains(without_secrets(string), dye));

    held.connection.trace_flags = trace_every_level;
    read_connection_string(held.connection, string);
    dump_log();
    REQUIRE(!contains(traced_text(), dye));

    const bq_string completed = completed_connection_string(held.connection);
    REQUIRE(!contains(without_secrets(completed), dye));

    // A switch that the string turned off is not written, and the data source turns it on again.
    if (!reads_back(string) || held.connection.settings.dsn == "full") return;
    handles again;
    read_connection_string(again.connection, completed);
    REQUIRE(completed_connection_string(again.connection) == completed);
}

}  // namespace twbq
