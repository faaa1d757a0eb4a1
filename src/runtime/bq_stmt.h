#pragma once

#include "runtime/bq_desc.h"
#include "runtime/bq_json.h"

namespace twbq {

/// The value of an attribute. A call on another handle may read it while the call that sets it is
/// inside (a cancel reads the time-outs, say), so it is read and written whole.
class attribute_value {
public:
    constexpr attribute_value(SQLULEN value = 0) noexcept : value(value) {}
    attribute_value(const attribute_value& other) noexcept : value(other) {}
    attribute_value& operator=(const attribute_value& other) noexcept {
        return *this = static_cast<SQLULEN>(other);
    }
    attribute_value& operator=(SQLULEN replacement) noexcept {
        value.store(replacement, std::memory_order_relaxed);
        return *this;
    }
    operator SQLULEN() const noexcept { return value.load(std::memory_order_relaxed); }

private:
    std::atomic<SQLULEN> value;
};

struct bq_statement_attributes {
    attribute_value async_enable = SQL_ASYNC_ENABLE_OFF;
    attribute_value bind_type = SQL_BIND_BY_COLUMN;  ///< Only what new descriptors start with.
    attribute_value concurrency = SQL_CONCUR_READ_ONLY;
    attribute_value cursor_scrollable = SQL_NONSCROLLABLE;
    attribute_value cursor_sensitivity = SQL_INSENSITIVE;
    attribute_value cursor_type = SQL_CURSOR_FORWARD_ONLY;
    attribute_value enable_auto_ipd = SQL_TRUE;
    attribute_value fetch_bookmark_ptr = 0;
    attribute_value keyset_size = 0;
    attribute_value max_length = 0;
    attribute_value max_rows = 0;
    attribute_value metadata_id = SQL_FALSE;
    attribute_value noscan = SQL_NOSCAN_OFF;
    attribute_value query_timeout = 0;
    attribute_value retrieve_data = SQL_RD_ON;
    attribute_value rowset_size = 1;
    attribute_value simulate_cursor = SQL_SC_UNIQUE;
    attribute_value use_bookmarks = SQL_UB_OFF;
};

/// What the first word of a statement suggests. The service's reply has the last word.
enum class sql_kind { other, select, delete_rows, update, insert, create, drop };

/// A parameter marker of the rewritten text.
struct bq_param_fixup {
    std::size_t start, position;  ///< Its first character, and the one after its last.
    int number;
};

/// What the rewriter learned of a text. A clause offset is that of the character before the
/// first top-level occurrence of the keyword, or -1.
struct bq_sql_shape {
    sql_kind statement_kind = sql_kind::other;
    std::vector<bq_param_fixup> markers;  ///< In the order of the text.
    std::ptrdiff_t where_offset = -1, from_offset = -1, into_offset = -1, set_offset = -1,
                   group_offset = -1, order_offset = -1, values_offset = -1;

    int found_param_count() const { return static_cast<int>(markers.size()); }
};

/// The one page of a result that is held, in the service's row shape.
struct bq_result_page {
    json_ptr page_doc;
    const json_t* page_rows = nullptr;  ///< Borrowed from `page_doc`.
    const json_t* row_cells = nullptr;  ///< The current row's; borrowed, and may be missing.
    std::size_t current_row = 0;        ///< From 1 within the page; 0 before the first.
    bool on_row = false;
    std::optional<bq_string> page_token;  ///< Names the next page.
    /// The cells of rows that a fetch that was stopped had taken, which come again before the rest:
    /// the next at the back.
    std::vector<json_ptr> returned_rows;
    json_ptr held_cells;  ///< Those of the current row, when it is one of them.
};

struct bq_job {
    bq_string job_pid, job_id, job_location;
    bool job_complete = false;  ///< Finished or cancelled: there is nothing left to cancel.
    bool cancel_sent = false;   ///< A cancel has gone out, answered or not: none goes again.
};

/// What SQLGetDiagField tells of a statement's last call.
struct bq_call_counts {
    std::int64_t total_rows = 0;
    std::optional<std::int64_t> row_count;
    sql_kind statement_kind = sql_kind::other;
};

struct bq_statement : bq_handle_header {
    static constexpr handle_tag own_tag = handle_tag::BQ_STATEMENT_HANDLE;

    explicit bq_statement(bq_connection& owner, const bq_statement_attributes& inherited = {});

    bq_connection& connection;
    bq_statement_attributes attributes;
    std::optional<bq_string> cursor_name;

    bq_descriptor ird, ipd, implicit_ard, implicit_apd;
    bq_descriptor* ard = &implicit_ard;
    bq_descriptor* apd = &implicit_apd;

    std::optional<bq_string> sql;  ///< As it goes to the service.
    bq_sql_shape shape;
    bool prepared = false, described = false, executed = false;
    bool param_described = false, re_prepare = false;

    bq_result_page page;
    std::int64_t total_rows = 0;
    SQLULEN row_number = 0;  ///< Rows of the whole result made current so far.
    /// The rowset that the last fetch made current stands on its first row, numbered in the whole
    /// result (0 before the first). One of several rows is not read column by column: only the
    /// cells of its last row are at hand.
    struct {
        SQLULEN first_row = 0;
        bool block = false;
    } rowset;
    std::optional<std::int64_t> row_count;

    /// The parameter, from 0, that SQLParamData names next, and the one SQLPutData feeds; or -1.
    std::atomic<int> current_dae_param = -1;
    int active_dae_param = -1;

    // SQLCancel reads and writes these while another thread executes.
    std::atomic<bool> cancel_requested = false;
    std::mutex job_mutex;
    bq_job job;

    /// The counts as the last call left them, under `diag_mutex`, for a diagnostic call that finds
    /// another call inside.
    bq_call_counts left_counts;
};

bq_job current_job(bq_statement& statement);

/// Keeps the counts as they stand, for `last_counts`. The caller holds the statement's call lock.
void keep_counts(bq_statement& statement);

/// The counts of the statement's last call: as they stand between its calls, and as the last one
/// left them while another is inside, since a diagnostic call waits for none.
bq_call_counts last_counts(bq_statement& statement);

/// Drops the rows and the job. The columns and the counts stay.
void drop_rows(bq_statement& statement);

/// Drops the rows, the job and the columns, so that another result can take their place.
void drop_result(bq_statement& statement);

}  // namespace twbq
