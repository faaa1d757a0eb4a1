#pragma once

#include <chrono>
#include <list>
#include <memory>

#include "runtime/bq_stmt.h"

namespace twbq {

/// Owns something of a higher layer, knowing only how to destroy it.
template <class T>
using opaque_ptr = std::unique_ptr<T, void (*)(T*)>;

template <class T>
opaque_ptr<T> make_opaque(std::unique_ptr<T> owned) {
    return {owned.release(), [](T* doomed) { std::default_delete<T>()(doomed); }};
}

using text_setting = std::optional<bq_string>;

/// Whether a setting has a value that is not empty.
inline bool is_given(const text_setting& setting) {
    return setting && !setting->empty();
}

/// What the data source and the connection string say. Texts stand byte for byte as given.
struct bq_settings {
    text_setting dsn;
    text_setting private_key_file, certificate_file, entropy, cypher;
    text_setting proxy, proxy_user, proxy_password;
    text_setting refresh_token, consumer_key, consumer_secret, sa_key_file;
    text_setting additional_projects;
    /// These two can change while connected: see `working_catalog`.
    text_setting project_id, dataset;
    SQLLEN max_string_len = 0;
    bool trust_server_certificate = false;
    bool legacy_sql = false;
    bool positional_parameter = false;
    bool hp_timestamp = false;
    bool bn_as_varchar = false;
    bool time_as_timestamp = false;
    bool expand_escape = false;
};

struct bq_connection_attributes {
    attribute_value access_mode = SQL_MODE_READ_WRITE;
    attribute_value autocommit = SQL_AUTOCOMMIT_ON;
    attribute_value auto_ipd = SQL_TRUE;
    attribute_value connection_timeout = 0;
    attribute_value login_timeout = 0;
    attribute_value metadata_id = SQL_FALSE;
    attribute_value packet_size = 0;
    attribute_value quiet_mode = 0;
    attribute_value txn_isolation = SQL_DEFAULT_TXN_ISOLATION;
    bq_statement_attributes stmt_defaults;
    /// SQL_ATTR_CURRENT_CATALOG as set before connecting.
    text_setting requested_catalog;
};

struct bq_link;

/// The state of a connection's dealings with the service.
struct bq_session {
    using time_point = std::chrono::system_clock::time_point;

    bq_string home_project;  ///< Runs and pays for the jobs.
    bq_string home_dataset;  ///< The default dataset that the connection began with there.
    bq_string access_token, token_type;
    time_point token_expiry;
    int request_countdown = 0;
    time_point recycle_deadline;
    opaque_ptr<bq_link> link{nullptr, nullptr};  ///< The kept-open link, between exchanges.
};

/// The length assumed for character and binary data whose length nobody gave.
constexpr SQLLEN default_char_length = 16384;

struct bq_connection : bq_handle_header {
    static constexpr handle_tag own_tag = handle_tag::BQ_CONNECTION_HANDLE;

    bq_connection(bq_handle_header& environment, SQLINTEGER behaviour)
        : bq_handle_header(own_tag, &environment), odbc_behaviour(behaviour) {}

    const SQLINTEGER odbc_behaviour;
    std::atomic<bool> connected = false;
    bq_settings settings;
    bq_session session;
    std::string log_file;  ///< Guarded by the environment's `trace_mutex`.

    /// Held for one request and its reply; guards the link, its recycling and token renewal.
    std::mutex exchange_mutex;
    /// Held only to read or replace the token or the working catalog, never across the network.
    std::mutex session_mutex;

    /// Guards the two lists, and the attributes against the making of a handle that copies them.
    std::mutex list_mutex;
    bq_connection_attributes attributes;
    std::list<bq_descriptor> descriptors;  ///< The explicitly allocated ones.
    std::list<bq_statement> statements;
};

/// The working project and its default dataset; empty where there is none.
struct bq_catalog {
    bq_string project_id, dataset;
};

bq_catalog working_catalog(bq_connection& connection);
void set_working_catalog(bq_connection& connection, bq_catalog catalog);

void bq_reset_connection_attr(bq_connection& connection);

/// Forgets the session, the settings and the attributes; the handles and the trace stay.
void bq_setup_for_next_connection(bq_connection& connection);

bq_statement& new_statement(bq_connection& connection);
void release_statement(bq_statement& statement);

bq_descriptor& new_descriptor(bq_connection& connection);

/// Frees an explicit descriptor; each statement that uses it gets its implicit one back. The caller
/// holds the connection's list lock.
void release_descriptor(bq_descriptor& descriptor);

}  // namespace twbq
