/*
 * Turns a data source or a connection string into the settings of a connection, and writes those
 * settings back as a string. One table of keys drives the reading, the tracing and the writing: a
 * row gives the key, its kind and, for most, the member that holds the value. A connection string
 * is parsed first, and the data source that it names then fills only the rows that are still open.
 * Texts pass through without_secrets on their way to the trace.
 */
#include "odbc/connect/settings.h"

#include <odbcinst.h>

#include <algorithm>
#include <bitset>

#include "runtime/bq_format.h"
#include "runtime/bq_log.h"

namespace twbq {
namespace {

// A secret is stored like a text, but its value stays out of the trace. Trust is stored like a
// flag, yet a connection string can set it only by a word. The last three kinds have no member
// pointer in their rows and are stored by branches of their own.
enum class setting_kind { text, secret, flag, trust, length, logging, log_file };
using enum setting_kind;

struct setting {
    const char* key;
    setting_kind kind;
    // At most one of the two pointers is set in a row, so code that uses one tests it first.
    text_setting bq_settings::*text_field = nullptr;
    bool bq_settings::*flag_field = nullptr;
};

// In the order of the completed connection string. The trace comes first, so that it shows the
// rest.
constexpr setting settings[] = {
    {"Logging", logging},
    {"LogFile", log_file},
    {"TrustServerCertificate", trust, nullptr, &bq_settings::trust_server_certificate},
    {"PrivateKeyFile", text, &bq_settings::private_key_file},
    {"CertificateFile", text, &bq_settings::certificate_file},
    {"Entropy", text, &bq_settings::entropy},
    {"Cypher", text, &bq_settings::cypher},
    {"Proxy", text, &bq_settings::proxy},
    {"ProxyUser", text, &bq_settings::proxy_user},
    {"ProxyPassword", secret, &bq_settings::proxy_password},
    {"Refresh_Token", secret, &bq_settings::refresh_token},
    {"Consumer_Key", text, &bq_settings::consumer_key},
    {"Consumer_Secret", secret, &bq_settings::consumer_secret},
    {"Project_Id", text, &bq_settings::project_id},
    {"AdditionalProjects", text, &bq_settings::additional_projects},
    {"Dataset", text, &bq_settings::dataset},
    {"MaxStringLen", length},
    {"LegacySQL", flag, nullptr, &bq_settings::legacy_sql},
    {"PositionalParameter", flag, nullptr, &bq_settings::positional_parameter},
    {"HPTimestamp", flag, nullptr, &bq_settings::hp_timestamp},
    {"BNAsVarchar", flag, nullptr, &bq_settings::bn_as_varchar},
    {"TimeAsTimestamp", flag, nullptr, &bq_settings::time_as_timestamp},
    {"ExpandEscape", flag, nullptr, &bq_settings::expand_escape},
    {"SAKeyFile", text, &bq_settings::sa_key_file},
};

/// Which rows of `settings` have their value already.
using given_settings = std::bitset<std::size(settings)>;

constexpr std::pair<std::string_view, int> logging_words[] = {
    {"yes", trace_every_level},
    {"true", trace_every_level},
    {"on", trace_every_level},
    {"onerror", trace_every_level | trace_in_memory},
    {"error", trace_every_level | trace_in_memory},
    {"process", trace_every_level | trace_per_process},
};

// The pointer leads into `settings` itself, so a caller can get the row's index by subtracting the
// start of the array. Null means that the table has no such key.
const setting* find_setting(std::string_view key) {
    const auto row = std::ranges::find_if(
        settings, [&](const setting& known) { return equals_nocase(known.key, key); });
    return row == std::end(settings) ? nullptr : row;
}

bool is_secret(std::string_view key, std::string_view value) {
    const setting* row = find_setting(key);
    // Whole connection strings are judged here, not just known settings: PWD and Password are
    // hidden although no row stores them.
    if (!row) return equals_nocase(key, "PWD") || equals_nocase(key, "Password");
    // Other programs take a proxy as "user:password@host", so people write it here too.
    return row->kind == secret ||
           (row->text_field == &bq_settings::proxy && value.find('@') != value.npos);
}

int logging_flags(std::string_view value) {
    for (const auto& [word, flags] : logging_words) {
        if (equals_nocase(value, word)) return flags;
    }
    // A value that is none of the words is taken as the number of the flags itself, so "0" gives
    // no flags.
    return static_cast<int>(leading_integer(value, 0));
}

// SQLConnect reads a data source directly; SQLDriverConnect reads its string and then the data
// source that the string names. The three cases differ in how a flag's number counts and in the
// wording of the trace.
enum class source { data_source, string, data_source_of_string };

/// Stores a value, and returns the number that it was read as.
std::int64_t store_setting(bq_connection& connection, const setting& row, std::string_view value,
                           source from) {
    // For a row with a flag, yes and true count as 1. TrustServerCertificate=1 in a connection
    // string is not a word, so its number becomes 0 and the flag stays off; the same 1 in a data
    // source is read as a number and sets it.
    const bool yes =
        row.flag_field && (equals_nocase(value, "yes") || equals_nocase(value, "true"));
    // In a connection string only a word switches verification off.
    const std::int64_t number =
        yes || (row.kind == trust && from == source::string) ? yes : leading_integer(value);
    if (row.text_field) connection.settings.*row.text_field = value;
    // A negative number sets a flag that SQLConnect reads, but clears one that comes from a
    // connection string or from the data source named there.
    if (row.flag_field) {
        connection.settings.*row.flag_field =
            from == source::data_source ? number != 0 : number > 0;
    }
    // A negative length becomes 0, and 3000000000 becomes 2147483647.
    if (row.kind == length) {
        connection.settings.max_string_len = std::clamp<std::int64_t>(number, 0, INT32_MAX);
    }
    // The flags come from the word list, not from `number`, so the returned number does not tell
    // whether Logging was given; read_connection_string looks at trace_flags for that.
    if (row.kind == logging) connection.trace_flags = logging_flags(value);
    if (row.kind == log_file) set_log_file(connection, value);
    return number;
}

void trace_setting(bq_connection& connection, const setting& row, std::string_view value,
                   std::int64_t number, source from) {
    constexpr trace level = trace::continuation;
    if (!traces(connection, level) || row.kind == logging || row.kind == log_file) return;
    const bool direct = from == source::data_source;
    const char* suffix = row.text_field == &bq_settings::cypher                          ? " list"
                         : row.text_field == &bq_settings::additional_projects && direct ? " "
                                                                                         : "";
    const bq_string found =
        bq_wprintf("%s: %s%s found in %s", direct ? "SQLConnect" : "SQLDriverConnect", row.key,
                   suffix, from == source::string ? "connect string" : "ini file");
    // A stray brace can pull the rest of a connection string into a value.
    const bq_string shown = without_secrets(value);
    // This test comes before the branches that print a value, so a secret leaves only its key in
    // the trace. A proxy written as "user:word@host" ends here too, though its row is a plain
    // text.
    if (is_secret(row.key, value)) {
        log_msg(connection, level, "%s", found);
    } else if (from == source::string && row.kind == text) {
        log_msg(connection, level, "%s '%S'", found, shown);
    } else if (from == source::string) {
        log_msg(connection, level, "%s %d", found, number);
    } else if (!direct || row.kind == trust) {
        log_msg(connection, level, "%s value '%s'", found, shown);
    } else if (row.kind == text) {
        log_msg(connection, level, "%s, setting file from ini value '%S'", found, shown);
    } else {
        log_msg(connection, level, "%s, setting ms_timeout to %d from ini value '%s'", found,
                number, shown);
    }
}

// A missing key and an empty value both come back as an empty string, and the caller skips both.
std::string localGPPS(const bq_string& section, const char* key) {
    char value[4096] = "";  // More than the installer library reads of a line.
    SQLGetPrivateProfileString(section.c_str(), key, "", value, sizeof value, "odbc.ini");
    return value;
}

void fill_from_data_source(bq_connection& connection, const given_settings& given, source from) {
    // The installer library would match an empty name with any section, and lend its credentials.
    const bq_string dsn = connection.settings.dsn.value_or("");
    // The installer library receives a C string, so the first character is tested rather than the
    // length: a name that begins with a NUL would be empty to it as well.
    if (dsn.c_str()[0] == '\0') return;
    for (std::size_t i = 0; i < std::size(settings); ++i) {
        const setting& row = settings[i];
        const std::string value = given[i] ? "" : localGPPS(dsn, row.key);
        if (value.empty()) continue;
        // store_setting runs as an argument, so the value is in place before trace_setting starts.
        // With Logging as the first row, the rows after it are traced under the flags that it has
        // just set.
        trace_setting(connection, row, value, store_setting(connection, row, value, from), from);
    }
}

}  // namespace

void read_data_source(bq_connection& connection, bq_string dsn) {
    connection.settings = {};
    // The name goes in after the reset and before the filling, which takes its section from here.
    // No row counts as given, so each key is looked up.
    connection.settings.dsn = std::move(dsn);
    fill_from_data_source(connection, {}, source::data_source);
}

void read_connection_string(bq_connection& connection, std::string_view string) {
    connection.settings = {};
    given_settings given;
    while (!string.empty()) {
        const auto [piece, rest] = bq_split_string(string, ';');
        const auto [key, value] = bq_split_string(piece, '=');
        string = rest;
        // DSN has no row in the table, so the lookup below finds nothing and the loop moves on. A
        // second DSN is ignored.
        if (equals_nocase(key, "DSN") && !connection.settings.dsn) {
            connection.settings.dsn = value;
            log_msg(connection, trace::continuation,
                    "SQLDriverConnect: Dsn found in connect string '%S'", without_secrets(value));
        }
        // Of several texts the first counts; of anything else, the last.
        const setting* row = find_setting(key);
        // "Proxy=a;Proxy=b" keeps a, while "LegacySQL=1;LegacySQL=0" ends with the flag off. An
        // ignored duplicate is not traced either.
        if (!row || (row->text_field && connection.settings.*row->text_field)) continue;
        const std::int64_t number = store_setting(connection, *row, value, source::string);
        trace_setting(connection, *row, value, number, source::string);
        // An empty text counts as given, so "Proxy=" keeps the data source's proxy out. A number
        // of -1 leaves the row open for the data source; trust from a string is only ever 0 or 1,
        // so naming it there settles it.
        given[static_cast<std::size_t>(row - settings)] = row->text_field || number != -1;
    }
    // These two values live on the connection and not in its settings, so the reset above leaves
    // them alone. What they hold now decides whether the data source may still supply them, even
    // if the string did not mention them.
    for (std::size_t i = 0; i < std::size(settings); ++i) {
        if (settings[i].kind == logging) given[i] = connection.trace_flags != 0;
        if (settings[i].kind == log_file) given[i] = !connection.log_file.empty();
    }
    fill_from_data_source(connection, given, source::data_source_of_string);
}

namespace {

/// The project that pays for the jobs, with the dataset that it began with, rather than a catalog
/// that the application moved to: a connection made from the string works where this one began.
text_setting completed_text(const bq_connection& connection, const setting& row) {
    const bq_session& session = connection.session;
    const auto unless_empty = [](const bq_string& text) {
        return text.empty() ? text_setting() : text_setting(text);
    };
    // Until the connection is made, or while the session has no home project, the settings answer.
    // After that an empty home dataset gives no value at all, so no Dataset entry is written.
    if (connection.connected && !session.home_project.empty()) {
        if (row.text_field == &bq_settings::project_id) return session.home_project;
        if (row.text_field == &bq_settings::dataset) return unless_empty(session.home_dataset);
    }
    return connection.settings.*row.text_field;
}

}  // namespace

bq_string completed_connection_string(bq_connection& connection, bool for_trace) {
    const bq_settings& held = connection.settings;
    bq_string result =
        held.dsn ? bq_wprintf("DSN=%S;", held.dsn) : "DRIVER={Tarnwick ZizUruda ZURO Dazaro};";
    for (const setting& row : settings) {
        if (const text_setting text =
                row.text_field ? completed_text(connection, row) : text_setting()) {
            // An empty text is written too: "Proxy=;" still shuts out the data source's proxy when
            // the string is read back.
            const bq_string& value = *text;
            result +=
                bq_wprintf("%s=%S;", row.key, for_trace && is_secret(row.key, value) ? "" : value);
        } else if (row.kind == flag && held.*row.flag_field) {
            result += bq_wprintf("%s=1;", row.key);
        } else if (row.kind == length && held.max_string_len > 0) {
            result += bq_wprintf("%s=%d;", row.key, held.max_string_len);
        }
    }
    // The loop blanks the values of secret keys; this second pass looks for secrets inside the
    // other values, such as a password that a stray brace pulled into the DSN.
    return for_trace ? without_secrets(result) : result;
}

bq_string without_secrets(std::string_view string) {
    // More wary than the parser: a secret is left out even where a blank before its key, or a brace
    // before that, keeps the parser from seeing it.
    bq_string shown;
    std::size_t hidden_until = 0;
    for (std::size_t at = 0; at < string.size();) {
        // This split ignores braces, so a key in the middle of a braced value is examined like any
        // other.
        const std::string_view rest = string.substr(at), piece = split_once(rest, ';').first;
        const auto [key, value] = split_once(piece, '=');
        // Without an equals sign the key fills the whole piece, and there is no value to hide.
        const bool hide = key.size() < piece.size() && is_secret(trim(key), value);
        // If the parser takes "{a;b}" as one value, "PWD={a;b};X=1" is shown as "PWD=;X=1": the
        // first piece "PWD={a" sets hidden_until to 9, "b}" at 7 lies below that and is dropped,
        // and the semicolon at 9 is shown again.
        if (at >= hidden_until) shown += hide ? piece.substr(0, key.size() + 1) : piece;
        // After a stray brace, one secret can begin inside another and end beyond it.
        if (hide)
            hidden_until = std::max(hidden_until, at + bq_split_string(rest, ';').first.size());
        at += piece.size();
        if (at >= hidden_until && at < string.size()) shown += ';';
        ++at;
    }
    return shown;
}

}  // namespace twbq
