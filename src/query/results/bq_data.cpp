/*
 * Converts one cell of the current row to a C type and writes it to the application's buffers.
 * bq_get_data settles the C type and checks the request, then convert fetches the cell's text and
 * picks the getter. The character getters first turn the cell into display text, while fixed-size
 * types go through a scalar image. Between calls the record's progress tells whether the column is
 * used up, and a conversion that stays open lets the next call go on.
 */
#include "query/results/bq_data.h"

#include "query/bq_number.h"
#include "query/results/bq_cell.h"
#include "query/results/bq_pieces.h"
#include "query/results/bq_scalar.h"
#include "runtime/bq_conn.h"
#include "runtime/bq_table.h"
#include "runtime/bq_type_rules.h"

namespace twbq {
namespace {

using enum column_group;

// A type without a case of its own is treated as text.
column_group group_of(SQLLEN sql_type) {
    switch (sql_type) {
        case SQL_NUMERIC: return decimal;
        case SQL_BIGINT:
        case SQL_INTEGER:
        case SQL_SMALLINT: return integer;
        case SQL_DOUBLE: return real;
        case SQL_BIT: return boolean;
        case SQL_VARBINARY: return binary;
        case SQL_DATE:
        case SQL_TYPE_DATE: return date;
        case SQL_TIME:
        case SQL_TYPE_TIME: return time;
        case SQL_TIMESTAMP:
        case SQL_TYPE_TIMESTAMP: return timestamp;
        default: return text;
    }
}

/// "MaxStringLen" caps text, but never the digits of a number: what was left would be another.
std::size_t length_cap(const conversion& cell) {
    const SQLLEN cap = cell.statement.connection.settings.max_string_len;
    // A BIGNUMERIC cell can be in the text group, so the type name is what exempts its digits. A
    // cap of 0 or less means no limit.
    const bool capped =
        cap > 0 && cell.group == text && cell.record.local_type_name != "BIGNUMERIC";
    return capped ? static_cast<std::size_t>(cap) : SIZE_MAX;
}

std::string_view date_time_text(std::span<char> buffer, const conversion& cell,
                                const bq_date_time& value) {
    const bool dated = !holds_times(cell);
    // The fraction of a TIME is left out; a timestamp shows six digits, and none when its fraction
    // is zero.
    const bool fraction = cell.group == timestamp && value.fraction != 0;
    return format_date_time(buffer, value,
                            {dated, cell.group != date, dated ? " " : "", fraction ? 6 : 0});
}

/// Makes the cell's text what the application sees, which may stand in `buffer`.
SQLRETURN to_display_text(conversion& cell, std::span<char> buffer) {
    // These two keep their view of the cell. For the other groups the text may lie in `buffer`,
    // which must therefore live until the text is written out. Binary cells must be dealt with
    // before this call, or they would be read as dates.
    if (cell.group == text || cell.group == decimal) return SQL_SUCCESS;
    if (cell.group == integer || cell.group == boolean) {
        std::int64_t value = 0;
        // A warning from the reading is passed on with the text; on an error the callers stop
        // before they use the text.
        const SQLRETURN read = read_int64(cell, value);
        cell.text = bq_sprintf(buffer, "%d", value);
        return read;
    }
    if (cell.group == real) {
        double value = 0;
        if (read_double(cell, value) == SQL_ERROR) return SQL_ERROR;
        cell.text = real_text(buffer.first<real_text_room>(), value);
        return SQL_SUCCESS;
    }
    bq_date_time value;
    if (read_date_time(cell, value) == SQL_ERROR) return SQL_ERROR;
    cell.text = date_time_text(buffer, cell, value);
    return SQL_SUCCESS;
}

/// Whether the text is a value, which is shown whole or not at all, rather than text, which may be
/// read in pieces. Only a NUMERIC cell may hold another text, which is shown as text.
bool is_value(const conversion& cell) {
    if (cell.group != decimal) return !is_one_of(cell.group, {text, binary});
    const auto number = scan_decimal(cell.text);
    return number && number->rest.empty();
}

/// Whether the application gave a buffer, and one with less room than `bytes`.
bool too_short(const conversion& cell, std::size_t bytes) {
    // A null target or a length of 0 does not count as too short, so such a call takes the
    // ordinary path in each getter.
    return cell.target.data && cell.buffer_length > 0 &&
           bytes > static_cast<std::size_t>(cell.buffer_length);
}

/// A value that the buffer may be too short for, in characters of `unit` bytes.
bool is_short_value(const conversion& cell, std::size_t unit) {
    // The extra unit is for the terminator: "12345" needs 6 bytes as char and 12 as char16_t. The
    // size is compared first, so a NUMERIC text is scanned only when the buffer is short.
    return too_short(cell, (cell.text.size() + 1) * unit) && is_value(cell);
}

/// What a reading said of the cell, with what writing it out said.
SQLRETURN either(SQLRETURN read, SQLRETURN put) {
    // SQL_SUCCESS is 0 and SQL_SUCCESS_WITH_INFO is 1, so the larger one keeps a warning from
    // either side. SQL_ERROR is -1 and would lose that comparison, so it is tested first; the
    // callers have already returned on a failed reading.
    return put == SQL_ERROR ? SQL_ERROR : std::max(read, put);
}

SQLRETURN bq_get_char(conversion& cell) {
    if (cell.group == binary) return put_decoded_as_hex(cell);
    char buffer[date_time_room];
    const SQLRETURN read = to_display_text(cell, buffer);
    if (read == SQL_ERROR) return SQL_ERROR;
    if (is_short_value(cell, sizeof(char))) {
        return either(read, put_value(cell, cell.text, sizeof(char)));
    }
    // The cap shortens what is shown before it is written. Values too long for the buffer have
    // left by the branch above.
    const std::string_view shown = first_units(cell.text, length_cap(cell));
    return either(read, put_bytes(cell, shown, terminator::zero));
}

SQLRETURN bq_get_wchar(conversion& cell) {
    // Binary cells can be had as hex in narrow characters, but not in wide ones.
    if (cell.group == binary) return wrong_type(cell, "wchar");
    char buffer[date_time_room];
    const SQLRETURN read = to_display_text(cell, buffer);
    if (read == SQL_ERROR) return SQL_ERROR;
    if (is_short_value(cell, sizeof(char16_t))) {
        return either(read, put_value(cell, cell.text, sizeof(char16_t)));
    }
    return either(read, put_wide(cell, cell.text, length_cap(cell)));
}

SQLRETURN bq_get_binary(conversion& cell) {
    if (cell.group == text) return put_bytes(cell, cell.text, terminator::none);
    if (cell.group == binary) return put_decoded(cell);
    scalar_image image;
    // A cell that is neither text nor binary goes out as the image of its column's default C type.
    const SQLRETURN read =
        to_scalar(cell, bq_map_default(cell.record.mapped_type, false, 0), image);
    if (read == SQL_ERROR) return SQL_ERROR;
    // The first bytes of a number or a date would be another one.
    if (too_short(cell, image.size)) return column_error(cell, sqlstate::out_of_range);
    return either(read, put_bytes(cell, {image.bytes, image.size}, terminator::none));
}

// The buffer length is not consulted, as is usual in ODBC for fixed-size types, so the target must
// have room for the whole image. Without a target just the length is reported.
SQLRETURN get_scalar(const conversion& cell, SQLLEN c_type) {
    scalar_image image;
    const SQLRETURN result = to_scalar(cell, c_type, image);
    if (result == SQL_ERROR) return SQL_ERROR;
    if (cell.target.data) std::memcpy(cell.target.data, image.bytes, image.size);
    report_length(cell, image.size);
    return result;
}

SQLRETURN get_null(const conversion& cell) {
    store<SQLLEN>(cell.target.indicator, SQL_NULL_DATA);
    store<SQLLEN>(cell.target.octet_length, 0);
    return cell.target.indicator ? SQL_SUCCESS : column_warning(cell, sqlstate::indicator_required);
}

SQLRETURN convert(conversion& cell, SQLLEN c_type) {
    const auto content = extract_sval(cell.statement, cell.column, cell.record);
    if (!content) return get_null(cell);
    // The view lasts as long as the current row, so the getters must finish with it within this
    // call.
    cell.text = *content;
    switch (c_type) {
        case SQL_C_CHAR: return bq_get_char(cell);
        case SQL_C_WCHAR: return bq_get_wchar(cell);
        case SQL_C_BINARY: return bq_get_binary(cell);
        default: return get_scalar(cell, c_type);
    }
}

}  // namespace

SQLRETURN bq_get_data(bq_statement& statement, int column, SQLLEN c_type, bq_buffers target,
                      SQLLEN buffer_length) {
    log_msg(statement, trace::detail,
            "bq_get_data: column=%d, c_type=%d, data=%p, buffer_length=%d, indicator=%p, "
            "octet_length=%p",
            column, c_type, static_cast<void*>(target.data), buffer_length, target.indicator,
            target.octet_length);
    bq_field& record = *find_record(statement.ird, column);
    if (record.progress.consumed) return SQL_NO_DATA;
    // The type comes from the application's own descriptor, so a column without a record there has
    // nothing to return.
    if (c_type == SQL_ARD_TYPE) {
        const bq_field* bound = column > 0 ? find_record(*statement.ard, column) : nullptr;
        if (!bound) return SQL_NO_DATA;
        c_type = bound->concise_type;
    }
    // This comes after the descriptor's type is taken, because that may itself be SQL_C_DEFAULT.
    if (c_type == SQL_C_DEFAULT) c_type = bq_map_default(record.concise_type, true, 0);

    conversion cell{statement, column, record,       group_of(record.mapped_type),
                    {},        target, buffer_length};
    if (column == 0) return wrong_type(cell, "data");
    const bool any_length = is_one_of(c_type, {SQL_C_CHAR, SQL_C_WCHAR, SQL_C_BINARY});
    // A negative length matters just for these three types, which write as much as the buffer
    // allows.
    if (any_length && buffer_length < 0) return column_error(cell, sqlstate::invalid_length);

    const SQLRETURN result =
        any_length || c_type_size(c_type) > 0 ? convert(cell, c_type) : wrong_type(cell, "data");
    // The column is used up after a conversion, even a failed one, unless the cell was left open
    // for another piece. The checks that return earlier leave it as it was, so the application can
    // ask again.
    record.progress.consumed = !cell.stays_open;
    return result;
}

}  // namespace twbq
