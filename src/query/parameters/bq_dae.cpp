/*
 * Gathers parameter values that the application sends in pieces during an execution. A sequence
 * starts with bq_check_dae, which looks for the first parameter whose indicator asks for data and,
 * if there is one, clears what the records had collected. Each piece then passes the length and
 * NULL checks of bq_output_dae_param_data before it is appended to its record's value_buffer. The
 * collected state tells no piece, data and NULL apart; next_dae_param finds later parameters, and
 * end_dae closes the sequence.
 */
#include "query/parameters/bq_dae.h"

#include "query/bq_buffers.h"
#include "query/parameters/bq_value.h"
#include "runtime/bq_err.h"
#include "runtime/bq_type_rules.h"

namespace twbq {
namespace {

/// Pieces are kept as the application gave them, so that they are read as a bound buffer is.
SQLRETURN collect_piece(bq_statement& statement, bq_field& record, const char* data,
                        SQLLEN length) {
    const SQLSMALLINT c_type = collected_c_type(record);
    if (c_type == 0) {
        return fail_logged(statement, sqlstate::restricted_type,
                           "unexpected source type %d found in get_char_from_param",
                           record.concise_type);
    }
    // A value of fixed size is read whole from its buffer, whatever the length says.
    const auto size = static_cast<std::size_t>(c_type_size(c_type));
    if (size > 0 && !data) return fail(statement, sqlstate::null_pointer);
    // Text and binary may come in several pieces, but a second piece of a 4-byte integer would
    // make 8 bytes of one value.
    if (size > 0 && record.collected == collected_value::data) {
        return fail(statement, sqlstate::fixed_size_pieces);
    }
    if (data) {
        record.value_buffer.append(data, size > 0            ? size
                                         : length == SQL_NTS ? terminated_size(data, c_type)
                                                             : static_cast<std::size_t>(length));
    }
    // Set even for a piece of no bytes, so that an empty value counts as data and a later
    // SQL_NULL_DATA is refused.
    record.collected = collected_value::data;
    return SQL_SUCCESS;
}

}  // namespace

// Indexes count from 0 and record numbers from 1. The smaller of the two counts matters because
// the result of find_record is dereferenced without a test.
int next_dae_param(bq_statement& statement, int first, std::size_t set) {
    const int count =
        std::min(get_field_count(*statement.apd), statement.shape.found_param_count());
    for (int index = first; index < count; ++index) {
        const bq_field& record = *find_record(*statement.apd, index + 1);
        log_msg(statement, trace::detail, "Checking param %d, ind=%p data=%p", index + 1,
                record.indicator_ptr, record.data_ptr);
        const void* indicator = get_pointers(*statement.apd, record, set).indicator;
        if (indicator && asks_for_data(load<SQLLEN>(indicator))) {
            log_msg(statement, trace::detail, "data at exec parameter found (%d,%d)", index + 1,
                    load<SQLLEN>(indicator));
            return index;
        }
    }
    return -1;
}

bool bq_check_dae(bq_statement& statement) {
    const int markers = statement.shape.found_param_count();
    log_msg(statement, trace::detail, "bq_check_dae, stmt_field_count=%d", markers);
    log_msg(statement, trace::detail, "bq_check_dae, stmt_field_count=%d, apd->field_count=%d",
            markers, get_field_count(*statement.apd));
    const int first = next_dae_param(statement, 0);
    // Stored even when it is -1, so an execution without such parameters leaves no index of an
    // earlier one behind.
    statement.current_dae_param = first;
    if (first < 0) return false;
    for (bq_field& record : statement.apd->records) {
        record.value_buffer = std::string();
        record.collected = collected_value::nothing;
    }
    return true;
}

void end_dae(bq_statement& statement) {
    statement.current_dae_param = statement.active_dae_param = -1;
}

SQLRETURN bq_output_dae_param_data(bq_statement& statement, int index, const void* data,
                                   SQLLEN length) {
    log_msg(statement, trace::detail, "bq_output_dae_param_data: param=%d, data=%p, len=%d",
            index + 1, data, length);
    bq_field* record = find_record(*statement.apd, index + 1);
    if (!record) return fail(statement, sqlstate::count_incorrect);
    // Only a piece of no bytes may come without a buffer.
    if (!data && length != 0 && length != SQL_NULL_DATA && length != SQL_DEFAULT_PARAM) {
        return fail(statement, sqlstate::null_pointer);
    }
    // SQL_DEFAULT_PARAM gets past the pointer check above only to be refused here, as a wrong
    // length rather than a missing buffer.
    if (length < 0 && length != SQL_NTS && length != SQL_NULL_DATA) {
        log_msg(statement, trace::continuation,
                "bq_output_dae_param_data: invalid string or buffer length %d", length);
        return fail(statement, sqlstate::invalid_length);
    }
    // A NULL is the whole value: no piece may come before or after it.
    if (record->collected == collected_value::null ||
        (length == SQL_NULL_DATA && record->collected == collected_value::data)) {
        return fail(statement, sqlstate::null_concatenated);
    }
    if (length == SQL_NULL_DATA) {
        record->collected = collected_value::null;
        return SQL_SUCCESS;
    }
    return collect_piece(statement, *record, static_cast<const char*>(data), length);
}

SQLSMALLINT collected_c_type(const bq_field& record) {
    return record.concise_type == SQL_C_DEFAULT ? SQL_C_CHAR : readable_c_type(record.concise_type);
}

// The limit is tested before a byte is read, so a full buffer needs no terminator. A wide
// character ends the text only if its first and last bytes are both 0: with 2-byte units, 41 00 00
// 00 gives 2, as the 0 in the first unit belongs to a letter. The result counts bytes, while limit
// counts characters.
std::size_t terminated_size(const void* text, SQLSMALLINT c_type, std::size_t limit) {
    const auto* bytes = static_cast<const char*>(text);
    const std::size_t unit = c_type == SQL_C_WCHAR ? sizeof(SQLWCHAR) : 1;
    std::size_t size = 0;
    while (size / unit < limit && (bytes[size] != 0 || bytes[size + unit - 1] != 0)) size += unit;
    return size;
}

}  // namespace twbq
