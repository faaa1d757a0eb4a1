#include "odbc/frame.h"
#include "odbc/text_io.h"
#include "runtime/bq_table.h"

namespace twbq {
namespace {

struct dynamic_function {
    sql_kind id;
    std::string_view name;
    SQLINTEGER code;
};

constexpr dynamic_function dynamic_functions[] = {
    {sql_kind::select, "SELECT CURSOR", SQL_DIAG_SELECT_CURSOR},
    {sql_kind::delete_rows, "DELETE WHERE", SQL_DIAG_DELETE_WHERE},
    {sql_kind::update, "UPDATE WHERE", SQL_DIAG_UPDATE_WHERE},
    {sql_kind::insert, "INSERT", SQL_DIAG_INSERT},
};

answer statement_field(const bq_call_counts& counts, SQLSMALLINT id) {
    if (id == SQL_DIAG_CURSOR_ROW_COUNT) return counts.total_rows;
    if (id == SQL_DIAG_ROW_COUNT) return counts.row_count.value_or(-1);
    const auto* known = find_row(dynamic_functions, counts.statement_kind);
    if (id == SQL_DIAG_DYNAMIC_FUNCTION) return known ? known->name : "";
    return known ? known->code : SQL_DIAG_UNKNOWN_STATEMENT;
}

SQLRETURN write_record_field(bq_handle_header& owner, const bq_diag_record& record, SQLSMALLINT id,
                             const out_buffer& out) {
    const auto origin = [&](state_part part) {
        return write_text(out, bq_is_error_class_3(record, part) ? "ODBC 3.0" : "ISO 9075");
    };
    const bq_connection* connection = extract_connection(owner);
    switch (id) {
        case SQL_DIAG_SQLSTATE: return write_text(out, record.sqlstate);
        case SQL_DIAG_NATIVE: return write_answer(out, record.native);
        case SQL_DIAG_MESSAGE_TEXT: return write_text(out, record.message);
        case SQL_DIAG_CLASS_ORIGIN: return origin(state_part::state_class);
        case SQL_DIAG_SUBCLASS_ORIGIN: return origin(state_part::subclass);
        case SQL_DIAG_ROW_NUMBER: return write_answer(out, record.row_number);
        case SQL_DIAG_COLUMN_NUMBER: return write_answer(out, record.column_number);
        case SQL_DIAG_CONNECTION_NAME:
            return connection ? write_text(out, bq_wprintf("NetConn: %p", connection)) : SQL_ERROR;
        case SQL_DIAG_SERVER_NAME:
            return write_optional_text(out, connection ? connection->settings.dsn : std::nullopt);
        default: return SQL_ERROR;
    }
}

SQLRETURN get_field(const char* name, SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT number,
                    SQLSMALLINT id, const out_buffer& out) {
    return frame<bq_handle_header>(
        {name, passing_frame(exit_form::name)}, handle, [&](auto& owner) -> SQLRETURN {
            log_msg(owner, trace::entry,
                    "%s: handle_type=%d, handle=%p, rec_number=%d, diag_identifier=%d, "
                    "diag_info_ptr=%p, "
                    "buffer_length=%d, string_length_ptr=%p",
                    name, type, handle, number, id, out.data, out.capacity, out.length_pointer());
            if (id == SQL_DIAG_NUMBER) return write_answer(out, get_msg_count(owner));
            if (is_one_of(id, {SQL_DIAG_CURSOR_ROW_COUNT, SQL_DIAG_ROW_COUNT,
                               SQL_DIAG_DYNAMIC_FUNCTION, SQL_DIAG_DYNAMIC_FUNCTION_CODE})) {
                bq_statement* statement = handle_as<bq_statement>(handle);
                if (!statement) return SQL_ERROR;
                return write_answer(out, statement_field(last_counts(*statement), id));
            }
            if (number < 1) return SQL_ERROR;
            const auto record = get_msg_record(owner, number);
            return record ? write_record_field(owner, *record, id, out) : SQL_NO_DATA;
        });
}

}  // namespace

extern "C" SQLRETURN SQLGetDiagField(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT number,
                                     SQLSMALLINT id, SQLPOINTER value, SQLSMALLINT capacity,
                                     SQLSMALLINT* length) {
    return get_field(__func__, type, handle, number, id,
                     bytes_of<SQLCHAR>(value, capacity, length));
}

extern "C" SQLRETURN SQLGetDiagFieldW(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT number,
                                      SQLSMALLINT id, SQLPOINTER value, SQLSMALLINT capacity,
                                      SQLSMALLINT* length) {
    return get_field(__func__, type, handle, number, id,
                     bytes_of<SQLWCHAR>(value, capacity, length));
}

}  // namespace twbq
