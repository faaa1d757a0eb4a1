#pragma once

#include "runtime/bq_stmt.h"

namespace twbq {

/// Makes the next row current: one that a stopped fetch gave back, or the next of the held page.
/// False when the page is used up.
bool step_within_page(bq_result_page& page);

/// The text of a column of the current row, from 1; nothing for NULL. It lasts as long as the row.
std::optional<std::string_view> extract_sval(bq_statement& statement, int column, bq_field& record);

}  // namespace twbq
