/*
 * Manages the state that a connection's handles share: the working catalog under session_mutex,
 * the handle lists and the defaults for new handles under list_mutex. The lists own the statements
 * and the explicit descriptors, and new statements copy their defaults from the connection. Before
 * a handle is destroyed, pointers to it from the connection's other handles are cleared or
 * redirected.
 */
#include "runtime/bq_conn.h"

#include <algorithm>

namespace twbq {

bq_catalog working_catalog(bq_connection& connection) {
    // Both names are copied under one lock, so a project is not paired with the dataset of another
    // catalog.
    const std::lock_guard lock(connection.session_mutex);
    return {connection.settings.project_id.value_or(""), connection.settings.dataset.value_or("")};
}

void set_working_catalog(bq_connection& connection, bq_catalog catalog) {
    // An empty name is stored as no value at all, which working_catalog turns back into an empty
    // text.
    const auto setting = [](bq_string& name) {
        return name.empty() ? text_setting() : text_setting(std::move(name));
    };
    const std::lock_guard lock(connection.session_mutex);
    connection.settings.project_id = setting(catalog.project_id);
    connection.settings.dataset = setting(catalog.dataset);
}

void bq_reset_connection_attr(bq_connection& connection) {
    // Attributes not assigned below, such as autocommit, the timeouts and the requested catalog,
    // keep their values.
    const bq_connection_attributes initial;
    const std::lock_guard lock(connection.list_mutex);
    bq_connection_attributes& attributes = connection.attributes;
    attributes.access_mode = initial.access_mode;
    attributes.metadata_id = initial.metadata_id;
    attributes.packet_size = initial.packet_size;
    attributes.txn_isolation = initial.txn_isolation;
    attributes.stmt_defaults = initial.stmt_defaults;
}

void bq_setup_for_next_connection(bq_connection& connection) {
    // Holding exchange_mutex waits for a running request, whose link and token would otherwise
    // vanish under it. Taking all three in one scoped_lock avoids deadlock among them.
    const std::scoped_lock lock(connection.exchange_mutex, connection.session_mutex,
                                connection.list_mutex);
    connection.connected = false;
    connection.settings = {};
    connection.session = {};
    connection.attributes = {};
}

bq_statement& new_statement(bq_connection& connection) {
    const std::lock_guard lock(connection.list_mutex);
    bq_statement_attributes inherited = connection.attributes.stmt_defaults;
    inherited.enable_auto_ipd = connection.attributes.auto_ipd;
    // List elements do not move, so the reference stays valid until this statement is released.
    return connection.statements.emplace_front(connection, inherited);
}

void release_statement(bq_statement& statement) {
    bq_connection& connection = statement.connection;
    // Locals are destroyed in reverse order, so this must be declared before the lock to outlive
    // it.
    std::list<bq_statement> doomed;  // Freeing a page takes a while: do it outside the lock.
    const std::lock_guard lock(connection.list_mutex);
    for (bq_descriptor& descriptor : connection.descriptors) {
        // An explicit descriptor can outlive the statement and must not keep pointing to it.
        if (descriptor.statement == &statement) descriptor.statement = nullptr;
    }
    const auto place = std::ranges::find_if(
        connection.statements, [&](const auto& other) { return &other == &statement; });
    if (place != connection.statements.end()) {
        doomed.splice(doomed.end(), connection.statements, place);
    }
}

bq_descriptor& new_descriptor(bq_connection& connection) {
    const std::lock_guard lock(connection.list_mutex);
    return connection.descriptors.emplace_front(connection, descriptor_role::application, nullptr,
                                                connection.attributes.stmt_defaults.bind_type);
}

void release_descriptor(bq_descriptor& descriptor) {
    bq_connection& connection = *extract_connection(descriptor);
    // Must come before the removal, which destroys the descriptor.
    for (bq_statement& statement : connection.statements) {
        if (statement.ard == &descriptor) statement.ard = &statement.implicit_ard;
        if (statement.apd == &descriptor) statement.apd = &statement.implicit_apd;
    }
    connection.descriptors.remove_if([&](const auto& other) { return &other == &descriptor; });
}

}  // namespace twbq
