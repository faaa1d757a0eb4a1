/*
 * Posts diagnostic records on handles and hands them out again. Posting formats the message into a
 * stack buffer, then files the record either with the innermost `set_apart` scope that this thread
 * has open on the handle or, under `diag_mutex`, in the handle's own list; both are kept in the
 * same order. The two kinds of scope form per-thread stacks through `outer`, so they must end in
 * the reverse order of their making. Readers take copies under the lock, because another thread
 * may post meanwhile.
 */
#include "runtime/bq_err.h"

#include <algorithm>

namespace twbq {
namespace {

constexpr std::size_t message_limit = 1024;

constexpr std::string_view odbc_subclasses[] = {
    "01S00", "01S01", "01S02", "01S06", "01S07", "07S01", "08S01", "21S01", "21S02",
    "25S01", "25S02", "25S03", "42S01", "42S02", "42S11", "42S12", "42S21", "42S22",
    "HY095", "HY097", "HY098", "HY099", "HY100", "HY101", "HY105", "HY107", "HY109",
    "HY110", "HY111", "HYT00", "HYT01", "IM001", "IM002", "IM003", "IM004", "IM005",
    "IM006", "IM007", "IM008", "IM010", "IM011", "IM012"};

/// The records that this thread is setting apart, and the rows that it is posting about, innermost
/// first.
thread_local set_apart* innermost = nullptr;
thread_local row_records* innermost_row = nullptr;

/// Descending states put errors ahead of warnings; equal states stay in the order of posting. A
/// refusal comes after all of them, once.
void place(std::vector<bq_diag_record>& list, bq_diag_record record) {
    // Without a refusal this is the end of the list, so the search below covers every record;
    // otherwise it stops short of the refusal, which stays last.
    const auto refusal = std::ranges::find_if(list, &bq_diag_record::refusal);
    if (record.refusal) {
        if (refusal == list.end()) list.push_back(std::move(record));
        return;
    }
    // With HY000 and 01004 in the list, 08S01 goes between them: the search stops at the first
    // state that is smaller than the new one.
    const auto at = std::ranges::upper_bound(list.begin(), refusal, record.sqlstate, std::greater{},
                                             &bq_diag_record::sqlstate);
    list.insert(at, std::move(record));
}

}  // namespace

void insert_record(bq_handle_header& handle, bq_diag_record record) {
    for (set_apart* scope = innermost; scope; scope = scope->outer) {
        if (&scope->handle == &handle) return place(scope->records, std::move(record));
    }
    const std::lock_guard lock(handle.diag_mutex);
    place(handle.diag_list, std::move(record));
}

set_apart::set_apart(bq_handle_header& handle) : handle(handle), outer(innermost) {
    innermost = this;
}

set_apart::~set_apart() {
    // Leaving the scope first makes the records go to the next scope on the target, or to the
    // target itself. Were this one still open on the same handle, they would be inserted into the
    // very vector that the loop walks.
    innermost = outer;
    if (!destination) return;
    try {
        for (bq_diag_record& record : records) insert_record(*destination, std::move(record));
    } catch (const std::bad_alloc&) {
        // As when a record cannot be posted: the return code tells.
    }
}

namespace {

void post(bq_handle_header& handle, const error_description& state, SQLINTEGER native,
          SQLINTEGER column, std::string_view detail, format_args args, bool refusal) {
    char buffer[message_limit];
    const char* separator = state.message.empty() || detail.empty() ? "" : ": ";
    std::size_t size =
        bq_sprintf(buffer, "[Tarnwick][ZizUruda ZURO Dazaro]%s%s", state.message, separator).size();
    // The second call starts on the terminator of the first and overwrites it, so the two parts
    // join.
    size += bq_vsprintf(std::span(buffer).subspan(size), non_ascii::keep, detail, args).size();
    const std::string_view message(buffer, size);
    try {
        insert_record(handle, {.native = native,
                               .sqlstate = state.sqlstate,
                               .message = bq_string(message),
                               .column_number = column,
                               .row_number = row_records::row_of(handle),
                               .refusal = refusal});
    } catch (const std::bad_alloc&) {
        // No trace line either, as nothing was posted.
        return;
    }
    log_msg(handle, trace::detail, "Posting Internal Error state='%S' text='%S', native=%d",
            state.sqlstate, message, native);
}

}  // namespace

void post_record(bq_handle_header& handle, const error_description& state, SQLINTEGER native,
                 SQLINTEGER column, std::string_view detail, format_args args) {
    post(handle, state, native, column, detail, args, false);
}

SQLRETURN post_refusal(bq_handle_header& handle) {
    post(handle, sqlstate::sequence_error, 0, SQL_NO_COLUMN_NUMBER, "", {}, true);
    return SQL_ERROR;
}

row_records::row_records(bq_handle_header& handle, SQLLEN row)
    : handle(handle), row(row), outer(innermost_row) {
    innermost_row = this;
}

row_records::~row_records() {
    innermost_row = outer;
}

SQLLEN row_records::row_of(const bq_handle_header& handle) {
    // The innermost scope on the handle wins; scopes on other handles are passed over.
    for (const row_records* scope = innermost_row; scope; scope = scope->outer) {
        if (&scope->handle == &handle) return scope->row;
    }
    return SQL_NO_ROW_NUMBER;
}

std::optional<bq_diag_record> get_msg_record(const bq_handle_header& handle, int number) {
    const std::lock_guard lock(handle.diag_mutex);
    if (number < 1 || number > std::ssize(handle.diag_list)) return std::nullopt;
    return handle.diag_list[static_cast<std::size_t>(number - 1)];
}

int get_msg_count(const bq_handle_header& handle) {
    const std::lock_guard lock(handle.diag_mutex);
    return static_cast<int>(handle.diag_list.size());
}

std::optional<bq_diag_record> take_next_record(bq_handle_header& handle) {
    const std::lock_guard lock(handle.diag_mutex);
    if (handle.error_position >= std::ssize(handle.diag_list)) return std::nullopt;
    return handle.diag_list[static_cast<std::size_t>(handle.error_position++)];
}

void clear_errors(bq_handle_header& handle) {
    const std::lock_guard lock(handle.diag_mutex);
    handle.diag_list.clear();
    handle.error_position = 0;
}

void duplicate_err_msg(bq_handle_header& handle, const bq_handle_header& source) {
    // Each record is copied out under the source's lock, which is free again before the target's
    // is taken, so no two `diag_mutex` are held at once.
    for (int number = 1; auto record = get_msg_record(source, number); ++number) {
        insert_record(handle, std::move(*record));
    }
}

bool bq_is_error_class_3(const bq_diag_record& record, state_part part) {
    // IM001 is true for both parts, HYT00 only for the subclass, HY010 for neither.
    if (part == state_part::state_class) return record.sqlstate.starts_with("IM");
    return std::ranges::count(odbc_subclasses, record.sqlstate) > 0;
}

}  // namespace twbq
