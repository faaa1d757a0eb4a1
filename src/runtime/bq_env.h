/*
 * Defines the environment handle, which has no parent and owns its connections by value in a list
 * guarded by `list_mutex`.
 */
#pragma once

#include <list>
#include <memory>

#include "runtime/bq_conn.h"

namespace twbq {

struct bq_ssl_context;

struct bq_environment : bq_handle_header {
    static constexpr handle_tag own_tag = handle_tag::BQ_ENVIRONMENT_HANDLE;

    bq_environment() : bq_handle_header(own_tag, nullptr) {}

    std::atomic<SQLINTEGER> odbc_version = SQL_OV_ODBC2;
    std::mutex trace_mutex;

    /// Made by the first handshake, under `ssl_mutex`. It outlives the connections below.
    std::mutex ssl_mutex;
    opaque_ptr<bq_ssl_context> ssl_context{nullptr, nullptr};

    std::mutex list_mutex;
    // Declared last, so destroyed first, while the mutexes and the context above still exist. List
    // nodes keep their addresses.
    std::list<bq_connection> connection_list;
};

bq_connection& new_connection(bq_environment& environment, SQLINTEGER behaviour);
void release_connection(bq_connection& connection);

}  // namespace twbq
