/*
 * Creates connections inside an environment's list and destroys them there, both under
 * `list_mutex`.
 */
#include "runtime/bq_env.h"

namespace twbq {

bq_connection& new_connection(bq_environment& environment, SQLINTEGER behaviour) {
    if (environment.odbc_version == SQL_OV_ODBC2) behaviour = SQL_OV_ODBC2;
    const std::lock_guard lock(environment.list_mutex);
    return environment.connection_list.emplace_front(environment, behaviour);
}

void release_connection(bq_connection& connection) {
    bq_environment& environment = extract_environment(connection);
    const std::lock_guard lock(environment.list_mutex);
    // Matches by address, so only this very object goes; `connection` dangles once it is erased.
    environment.connection_list.remove_if([&](const auto& other) { return &other == &connection; });
}

}  // namespace twbq
