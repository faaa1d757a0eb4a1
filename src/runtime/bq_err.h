#pragma once

#include "runtime/bq_log.h"
#include "runtime/bq_sqlstate.h"

namespace twbq {

/// Adds a record to the handle. When there is no memory for it, the return code alone must tell.
void post_record(bq_handle_header& handle, const error_description& state, SQLINTEGER native,
                 SQLINTEGER column, std::string_view detail, format_args args);

/// Posts HY010 for a call that found another inside the handle, and gives SQL_ERROR. The records
/// are that call's, so this one goes after them, and only once until they are cleared, however
/// often it is refused.
SQLRETURN post_refusal(bq_handle_header& handle);

/// Posts a record about one column or parameter.
template <class... Args>
void post_c_error_ext(bq_handle_header& handle, const error_description& state, SQLINTEGER column,
                      format_string<sizeof...(Args)> detail = "", const Args&... args) {
    post_record(handle, state, 0, column, detail.text, {make_format_arg(args)...});
}

template <class... Args>
void post_c_error(bq_handle_header& handle, const error_description& state, SQLINTEGER native = 0,
                  format_string<sizeof...(Args)> detail = "", const Args&... args) {
    post_record(handle, state, native, SQL_NO_COLUMN_NUMBER, detail.text,
                {make_format_arg(args)...});
}

/// Posts a record and gives SQL_ERROR.
template <class... Args>
SQLRETURN fail(bq_handle_header& handle, const error_description& state,
               format_string<sizeof...(Args)> detail = "", const Args&... args) {
    post_c_error(handle, state, 0, detail, args...);
    return SQL_ERROR;
}

/// Like `fail`, with the detail as an ERROR trace line too.
template <class... Args>
SQLRETURN fail_logged(bq_handle_header& handle, const error_description& state,
                      located_format<sizeof...(Args)> detail, const Args&... args) {
    log_msg(handle, trace::error, detail, args...);
    return fail(handle, state, detail, args...);
}

/// Like `fail_logged`, for a record about one parameter.
template <class... Args>
void fail_parameter(bq_handle_header& handle, const error_description& state, SQLINTEGER number,
                    located_format<sizeof...(Args)> detail, const Args&... args) {
    log_msg(handle, trace::error, detail, args...);
    post_c_error_ext(handle, state, number, detail, args...);
}

/// Writes an ERROR trace line, posts a record without detail and gives SQL_ERROR.
template <class... Args>
SQLRETURN refuse(bq_handle_header& handle, const error_description& state,
                 located_format<sizeof...(Args)> line, const Args&... args) {
    log_msg(handle, trace::error, line, args...);
    return fail(handle, state);
}

/// Posts a record and gives SQL_SUCCESS_WITH_INFO.
template <class... Args>
SQLRETURN warn(bq_handle_header& handle, const error_description& state,
               format_string<sizeof...(Args)> detail = "", const Args&... args) {
    post_c_error(handle, state, 0, detail, args...);
    return SQL_SUCCESS_WITH_INFO;
}

/// Record `number`, counted from 1.
std::optional<bq_diag_record> get_msg_record(const bq_handle_header& handle, int number);
int get_msg_count(const bq_handle_header& handle);

/// The first record that this function has not yet returned since the records were cleared.
std::optional<bq_diag_record> take_next_record(bq_handle_header& handle);

void clear_errors(bq_handle_header& handle);

/// Sets apart the records that this thread posts on `handle` while it lives: they are dropped,
/// unless `keep_on` names where they go. What other threads post meanwhile, a cancel's or a
/// refusal's, goes on the handle at once, so that no record is lost or copied over.
class set_apart {
public:
    explicit set_apart(bq_handle_header& handle);
    ~set_apart();
    set_apart(const set_apart&) = delete;
    set_apart& operator=(const set_apart&) = delete;

    void keep_on(bq_handle_header& target) { destination = &target; }

private:
    friend void insert_record(bq_handle_header& handle, bq_diag_record record);

    bq_handle_header& handle;
    set_apart* const outer;
    bq_handle_header* destination = nullptr;
    std::vector<bq_diag_record> records;
};

/// Copies every record of `source` to `handle`.
void duplicate_err_msg(bq_handle_header& handle, const bq_handle_header& source);

/// Numbers the records that this thread posts on `handle` while it lives: they are about one row
/// of a rowset, or one parameter set, counted from 1.
class row_records {
public:
    row_records(bq_handle_header& handle, SQLLEN row);
    ~row_records();
    row_records(const row_records&) = delete;
    row_records& operator=(const row_records&) = delete;

    /// What this thread's records on `handle` are about now: a row, or SQL_NO_ROW_NUMBER.
    static SQLLEN row_of(const bq_handle_header& handle);

private:
    const bq_handle_header& handle;
    const SQLLEN row;
    row_records* const outer;
};

enum class state_part { state_class, subclass };

/// Whether ODBC, rather than ISO 9075, defines that part of the record's state.
bool bq_is_error_class_3(const bq_diag_record& record, state_part part);

}  // namespace twbq
