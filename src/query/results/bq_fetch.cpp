#include "query/results/bq_fetch.h"

#include <algorithm>

#include "query/results/bq_cell.h"
#include "query/results/bq_data.h"
#include "runtime/bq_err.h"
#include "service/bq_jobs.h"
#include "service/bq_wait.h"

namespace twbq {
namespace {

SQLRETURN transfer_bound_columns(bq_statement& statement, std::size_t row) {
    log_msg(statement, trace::entry, "transfer_bound_columns");
    bq_descriptor& ard = *statement.ard;
    if (ard.records.empty()) {
        log_msg(statement, trace::exit, "transfer_bound_columns, no ard records");
        return SQL_SUCCESS;
    }
    const int first = statement.attributes.use_bookmarks == SQL_UB_OFF ? 1 : 0;
    const int last = std::min(get_field_count(ard), get_field_count(statement.ird));
    SQLRETURN outcome = SQL_SUCCESS;
    for (int column = first; column <= last && outcome != SQL_ERROR; ++column) {
        const bq_field& record = *find_record(ard, column);
        if (!is_bound(record)) continue;
        log_msg(statement, trace::continuation,
                "row=%d, bind_type=%d, octet_length=%d, bind_offset_ptr=%p, data=%p, indicator=%p, "
                "length=%p",
                row, ard.header.bind_type, record.octet_length, ard.header.bind_offset_ptr,
                record.data_ptr, record.indicator_ptr, record.octet_length_ptr);
        const SQLRETURN result = bq_get_data(statement, column, record.concise_type,
                                             get_pointers(ard, record, row), record.octet_length);
        if (result == SQL_ERROR || result == SQL_SUCCESS_WITH_INFO) outcome = result;
    }
    log_msg(statement, trace::exit, "transfer_bound_columns, return=%r", outcome);
    return outcome;
}

SQLRETURN step_to_next_row(bq_statement& statement) {
    statement.page.on_row = false;
    const SQLULEN max_rows = statement.attributes.max_rows;
    if (max_rows != 0 && statement.row_number >= max_rows) {
        log_msg(statement, trace::detail, "bq_fetch_row: hit max rows");
        return SQL_NO_DATA;
    }
    while (!step_within_page(statement.page)) {
        if (const SQLRETURN result = read_next_page(statement); result != SQL_SUCCESS)
            return result;
    }
    statement.page.on_row = true;
    ++statement.row_number;
    for (bq_field& column : statement.ird.records) column.progress = {};
    return SQL_SUCCESS;
}

SQLRETURN bq_fetch_row(bq_statement& statement, std::size_t row) {
    log_msg(statement, trace::entry, "bq_fetch_row: statement_handle=%p", &statement);
    SQLRETURN result = step_to_next_row(statement);
    if (result == SQL_SUCCESS) result = transfer_bound_columns(statement, row);
    log_msg(statement, trace::exit, "bq_fetch_row: return value=%d", result);
    return result;
}

/// A time-out or a cancel ends the rowset at this row, as a page that cannot be read does: the rows
/// before it stay fetched.
SQLRETURN fetch_row_in_time(bq_statement& statement, std::size_t row) {
    try {
        return bq_fetch_row(statement, row);
    } catch (const wait_stopped& stop) {
        return post_stop(statement, stop);
    }
}

SQLUSMALLINT row_status(SQLRETURN result) {
    switch (result) {
        case SQL_SUCCESS: return SQL_ROW_SUCCESS;
        case SQL_SUCCESS_WITH_INFO: return SQL_ROW_SUCCESS_WITH_INFO;
        default: return SQL_ROW_ERROR;
    }
}

/// A row whose columns cannot all be converted is an error of its own, and the rows after it are
/// still read. The rowset ends early only with the result, or at a page that cannot be read.
SQLRETURN fill_rowset(bq_statement& statement, bq_rowset rowset) {
    store<SQLULEN>(rowset.rows_fetched, 0);
    if (rowset.size == 0) return SQL_ERROR;
    SQLULEN fetched = 0, failed = 0;
    SQLRETURN last = SQL_SUCCESS;
    bool warned = false;
    while (fetched < rowset.size) {
        last = fetch_row_in_time(statement, fetched);
        if (!statement.page.on_row) break;
        warned |= last == SQL_SUCCESS_WITH_INFO;
        failed += last == SQL_ERROR;
        if (rowset.statuses) rowset.statuses[fetched] = row_status(last);
        store(rowset.rows_fetched, ++fetched);
    }
    if (rowset.statuses) {
        std::fill(rowset.statuses + fetched, rowset.statuses + rowset.size,
                  last == SQL_ERROR ? SQL_ROW_ERROR : SQL_ROW_NOROW);
    }
    if (fetched == 0) return last;
    if (failed == fetched) return SQL_ERROR;
    return warned || failed > 0 || last == SQL_ERROR ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

}  // namespace

bq_rowset descriptor_rowset(const bq_statement& statement) {
    const bq_descriptor_header& results = statement.ird.header;
    return {statement.ard->header.array_size, results.array_status_ptr, results.rows_processed_ptr};
}

SQLRETURN bq_fetch(bq_statement& statement, int orientation, SQLLEN offset, bq_rowset rowset) {
    log_msg(statement, trace::entry, "bq_fetch: statement_handle=%p, mode=%d, offset=%d",
            &statement, orientation, offset);
    if (orientation != SQL_FETCH_NEXT) {
        log_msg(statement, trace::detail, "fetch mode out of range");
        return fail(statement, sqlstate::invalid_fetch_type);
    }
    const bounded_waits waits(result_bound(statement));
    const SQLRETURN result = fill_rowset(statement, rowset);
    log_msg(statement, trace::exit, "bq_fetch: return value=%d", result);
    return result;
}

}  // namespace twbq
