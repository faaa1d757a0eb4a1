#pragma once

#include "runtime/bq_stmt.h"

namespace twbq {

/// How many rows a fetch takes, and where it reports on them; either pointer may be null.
struct bq_rowset {
    SQLULEN size;
    SQLUSMALLINT* statuses;
    SQLULEN* rows_fetched;
};

/// The rowset that the statement's descriptors ask for.
bq_rowset descriptor_rowset(const bq_statement& statement);

/// Fills one rowset of the bound columns. The cursor only moves forward.
SQLRETURN bq_fetch(bq_statement& statement, int orientation, SQLLEN offset, bq_rowset rowset);

}  // namespace twbq
