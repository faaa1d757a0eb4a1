#pragma once

#include "runtime/bq_stmt.h"

// The driver reports no indexes, keys, procedures or privileges: these results have the standard
// columns and no rows.

namespace twbq {

SQLRETURN bq_setup_statistics_list(bq_statement& statement);
SQLRETURN bq_setup_special_columns_list(bq_statement& statement, SQLUSMALLINT identifier_type);
SQLRETURN bq_setup_pk_list(bq_statement& statement);
SQLRETURN bq_setup_fk_list(bq_statement& statement);
SQLRETURN bq_setup_pro_list(bq_statement& statement);
SQLRETURN bq_setup_procol_list(bq_statement& statement);
SQLRETURN bq_setup_tp_list(bq_statement& statement);
SQLRETURN bq_setup_cp_list(bq_statement& statement);

}  // namespace twbq
