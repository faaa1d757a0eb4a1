#include "odbc/setup/bq_setup_tool.h"

#include <cstring>

#include "odbc/frame.h"
#include "service/bq_browser_login.h"
#include "service/bq_session.h"

namespace twbq {
namespace {

template <std::size_t Size>
bq_string text_of(const char (&field)[Size]) {
    return {field, strnlen(field, Size)};
}

void extract_from_retstr(bq_connection& connection, const bq_setup_settings& given) {
    connection.trace_flags = given.logging ? trace_every_level : 0;
    set_log_file(connection, text_of(given.log_file));
    bq_settings& settings = connection.settings;
    settings.dsn = text_of(given.dsn);
    settings.refresh_token = text_of(given.refresh_token);
    settings.additional_projects = text_of(given.additional_projects);
    settings.dataset = text_of(given.dataset);
    settings.sa_key_file = text_of(given.sa_key_file);
    settings.max_string_len = given.max_string_len;
    settings.legacy_sql = given.legacy_sql;
    settings.positional_parameter = given.positional_parameter;
    settings.hp_timestamp = given.hp_timestamp;
    settings.bn_as_varchar = given.bn_as_varchar;
}

void write_message(char* message, std::string_view text) {
    message[text.copy(message, setup_message_size - 1)] = '\0';
}

/// Runs `work` on a connection of its own. After a failure the first record, if there is one,
/// replaces whatever message the work wrote.
template <class Work>
int with_private_connection(char* message, Work work) {
    if (!message) return 1;
    write_message(message, "");
    bq_environment environment;
    bq_connection connection(environment, SQL_OV_ODBC2);
    if (guarded(&connection, [&] { return work(connection); }) != SQL_ERROR) return 0;
    if (!connection.diag_list.empty()) write_message(message, connection.diag_list.front().message);
    return 1;
}

}  // namespace

int driver_test(const bq_setup_settings* settings, char* message) {
    return with_private_connection(message, [&](bq_connection& connection) -> SQLRETURN {
        if (!settings) return fail(connection, sqlstate::null_pointer);
        extract_from_retstr(connection, *settings);
        if (bq_connect(connection, text_of(settings->project)) == SQL_ERROR) return SQL_ERROR;
        write_message(message, "Connected and authenticated with BigQuery");
        return SQL_SUCCESS;
    });
}

int driver_authenticate(const void*, char* message) {
    return with_private_connection(message, [&](bq_connection& connection) -> SQLRETURN {
        const login_outcome login = bq_browser_login(connection, login_purpose::setup_tool);
        if (login.listener_problem) {
            write_message(message, login.listener_problem);
            return SQL_ERROR;
        }
        if (!login.granted) return SQL_ERROR;
        if (login.refresh_token.empty()) {
            return fail(connection, sqlstate::cannot_connect, "Zero length refresh token returned");
        }
        if (std::ssize(login.refresh_token) >= setup_message_size) {
            return fail(connection, sqlstate::cannot_connect, "The refresh token is too long");
        }
        write_message(message, login.refresh_token);
        return SQL_SUCCESS;
    });
}

}  // namespace twbq
