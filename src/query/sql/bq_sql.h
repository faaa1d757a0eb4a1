#pragma once

#include "runtime/bq_stmt.h"

namespace twbq {

/// Rewrites well-formed SQL for the service, and leaves the text and its shape on the statement:
/// markers become named parameters, and ODBC date and time escapes become literals.
void bq_process_sql(bq_statement& statement, std::string_view sql);

/// Whether the text is a query, also one that begins with WITH, a parenthesis or a comment.
bool is_query(std::string_view sql);

}  // namespace twbq
