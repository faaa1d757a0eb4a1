#pragma once

#include "runtime/bq_conn.h"

namespace twbq {

/// Replaces the connection's settings by those of a data source.
void read_data_source(bq_connection& connection, bq_string dsn);

/// Replaces the connection's settings by those of a connection string, and takes what that leaves
/// open from the data source that it names.
void read_connection_string(bq_connection& connection, std::string_view text);

/// A connection string that would give the connection's present settings; for the trace,
/// without the secret values.
bq_string completed_connection_string(bq_connection& connection, bool for_trace = false);

/// A connection string with the values of its secret keys left out, for the trace.
bq_string without_secrets(std::string_view text);

}  // namespace twbq
