#pragma once

#include "runtime/bq_conn.h"

namespace twbq {

/// Logs in and settles the working project and dataset; each choice is posted as a notice. Jobs run
/// in `home_project`, or else in the first working project.
SQLRETURN bq_connect(bq_connection& connection, bq_string home_project = {});

void bq_disconnect(bq_connection& connection);

/// Makes `wanted` the working catalog, looking for whatever it leaves open.
SQLRETURN set_project_and_dataset(bq_connection& connection, bq_catalog wanted);

}  // namespace twbq
