#include "query/results/bq_fetch.h"

#include <algorithm>
#include <iterator>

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
    if (result == SQL_SUCCESS) {
        const row_records about(statement, static_cast<SQLLEN>(row) + 1);
        result = transfer_bound_columns(statement, row);
    }
    log_msg(statement, trace::exit, "bq_fetch_row: return value=%d", result);
    return result;
}

SQLUSMALLINT row_status(SQLRETURN result) {
    switch (result) {
        case SQL_SUCCESS: return SQL_ROW_SUCCESS;
        case SQL_SUCCESS_WITH_INFO: return SQL_ROW_SUCCESS_WITH_INFO;
        default: return SQL_ROW_ERROR;
    }
}

/// Whether making the next row current lets go of the held page.
bool leaves_page(const bq_result_page& page) {
    return page.returned_rows.empty() && page.current_row >= json_array_size(page.page_rows);
}

/// What a fetch has read of its rowset so far.
struct rowset_reading {
    SQLULEN fetched = 0, failed = 0;
    SQLRETURN last = SQL_SUCCESS;
    bool warned = false;
    std::vector<SQLUSMALLINT> statuses;
    /// The cells of the rows that it took, to give back if it is stopped. Those of the held page
    /// are only borrowed until the page is let go.
    std::vector<json_ptr> held;
    std::vector<const json_t*> borrowed;

    void hold_borrowed() {
        for (const json_t* cells : borrowed)
            held.emplace_back(json_incref(const_cast<json_t*>(cells)));
        borrowed.clear();
    }

    void take(const bq_result_page& page) {
        borrowed.push_back(page.row_cells);
        if (page.held_cells) hold_borrowed();  // Gone with the next row.
    }
};

/// A row whose columns cannot all be converted is an error of its own, and the rows after it are
/// still read. The rowset ends early only with the result, or at a page that cannot be read.
void read_rowset(bq_statement& statement, SQLULEN size, rowset_reading& reading) {
    if (size > 1) reading.borrowed.reserve(size);
    while (reading.fetched < size) {
        if (!reading.borrowed.empty() && leaves_page(statement.page)) reading.hold_borrowed();
        reading.last = bq_fetch_row(statement, reading.fetched);
        if (!statement.page.on_row) break;
        if (size > 1) reading.take(statement.page);
        reading.warned |= reading.last == SQL_SUCCESS_WITH_INFO;
        reading.failed += reading.last == SQL_ERROR;
        if (!reading.statuses.empty()) reading.statuses[reading.fetched] = row_status(reading.last);
        ++reading.fetched;
    }
    if (reading.last == SQL_ERROR && !statement.page.on_row) {
        std::fill(reading.statuses.begin() + std::min(reading.fetched, reading.statuses.size()),
                  reading.statuses.end(), SQL_ROW_ERROR);
    }
}

/// A time-out or a cancel fails the whole fetch, and leaves the cursor where it was: the rows that
/// it had taken come again first, and tell what they have to tell then.
SQLRETURN give_back(bq_statement& statement, rowset_reading& reading, const wait_stopped& stop) {
    reading.hold_borrowed();
    std::vector<json_ptr>& returned = statement.page.returned_rows;
    returned.reserve(returned.size() + reading.held.size());
    std::move(reading.held.rbegin(), reading.held.rend(), std::back_inserter(returned));
    statement.row_number -= reading.held.size();
    return post_stop(statement, stop);
}

SQLRETURN fill_rowset(bq_statement& statement, bq_rowset rowset) {
    if (rowset.size == 0) {
        store<SQLULEN>(rowset.rows_fetched, 0);
        return SQL_ERROR;
    }
    rowset_reading reading;
    if (rowset.statuses) reading.statuses.assign(rowset.size, SQL_ROW_NOROW);
    try {
        set_apart posted(statement);  // The records of rows that are given back go with them.
        read_rowset(statement, rowset.size, reading);
        posted.keep_on(statement);
    } catch (const wait_stopped& stop) {
        return give_back(statement, reading, stop);
    }
    std::ranges::copy(reading.statuses, rowset.statuses);
    store(rowset.rows_fetched, reading.fetched);
    if (reading.fetched == 0) {  // No row was made current: the number stays, and none is read.
        statement.rowset.block = false;
        return reading.last;
    }
    statement.rowset = {statement.row_number - reading.fetched + 1, rowset.size > 1};
    if (reading.failed == reading.fetched) return SQL_ERROR;
    const bool noted = reading.warned || reading.failed > 0 || reading.last == SQL_ERROR;
    return noted ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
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
