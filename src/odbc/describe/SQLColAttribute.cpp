/*
 * Answers questions about one attribute of a result column, for the ODBC 3 function and its ODBC 2
 * predecessor in both character widths. The four entry points pack their arguments into a request
 * that column_attribute logs; it then makes sure that the statement is described. answer_request
 * translates the identifier, finds the column's record and reads the field, and return_attribute
 * sends a text to the buffer or a number to the numeric output.
 */
#include "odbc/describe/columns.h"
#include "odbc/descriptors/fields.h"
#include "odbc/frame.h"
#include "runtime/bq_table.h"
#include "runtime/bq_type_rules.h"

namespace twbq {
namespace {

/// The ODBC 2 identifiers whose numbers differ from those of their descriptor fields.
struct field_alias {
    int id, field;
};

// SQL_COLUMN_LENGTH, which is 3, becomes SQL_DESC_LENGTH, which is 1003. The translation serves
// all four entry points, not only the ODBC 2 ones.
constexpr field_alias odbc2_identifiers[] = {
    {SQL_COLUMN_COUNT, SQL_DESC_COUNT},   {SQL_COLUMN_NAME, SQL_DESC_NAME},
    {SQL_COLUMN_LENGTH, SQL_DESC_LENGTH}, {SQL_COLUMN_PRECISION, SQL_DESC_PRECISION},
    {SQL_COLUMN_SCALE, SQL_DESC_SCALE},   {SQL_COLUMN_NULLABLE, SQL_DESC_NULLABLE},
};

struct attribute_request {
    SQLUSMALLINT column, identifier;
    out_buffer text;
    SQLLEN* number;
    bool odbc2;
};

/// Where SQLColAttributes answers otherwise than the descriptor field.
std::optional<SQLLEN> odbc2_answer(const bq_statement& statement, const bq_field& record, int field,
                                   bool wide) {
    // Only a datetime record with a known interval code is converted; any other gives its verbose
    // type as it stands.
    if (field == SQL_COLUMN_TYPE) {
        // The concise type, in the codes of the ODBC version that the connection behaves as.
        const bool dated =
            record.type == SQL_DATETIME && is_datetime_code(record.datetime_interval_code);
        return dated ? datetime_type(record.datetime_interval_code,
                                     statement.connection.odbc_behaviour)
                     : record.type;
    }
    // Through the narrow function the precision of a double is its display size. The wide function
    // falls through to the descriptor field.
    if (field == SQL_DESC_PRECISION && record.concise_type == SQL_DOUBLE && !wide) {
        return record.display_size;
    }
    // No value means that the descriptor field has the answer.
    return std::nullopt;
}

SQLRETURN return_attribute(const char* name, bq_statement& statement,
                           const attribute_request& request, const field_value& value,
                           field_type type) {
    // The kind of the value, not the identifier, decides which output is written. `type` only
    // changes the wording of the trace.
    if (const auto* text = std::get_if<std::string_view>(&value)) {
        log_msg(statement, trace::entry, "%s: returns string value '%S'", name, *text);
        return return_text(statement, request.text, *text);
    }
    const SQLLEN number = std::get<SQLLEN>(value);
    log_msg(statement, trace::entry, "%s: returns %s value '%d'", name,
            type == field_type::length ? "ulen" : "integer", number);
    set_output(request.number, number);
    // A number also reports its size through the length pointer: 8 bytes where SQLLEN has 64 bits.
    write_length(request.text, sizeof number);
    return SQL_SUCCESS;
}

SQLRETURN answer_request(const char* name, bq_statement& statement,
                         const attribute_request& request) {
    const field_alias* alias = find_row(odbc2_identifiers, request.identifier);
    const int id = alias ? alias->field : request.identifier;
    // The count belongs to the whole result, so it is answered before the column number is looked
    // at; even a number without a column gets it.
    if (id == SQL_DESC_COUNT) {
        return return_attribute(name, statement, request, get_field_count(statement.ird),
                                field_type::length);
    }
    const bq_field* record = described_column(statement, request.column);
    if (!record) {
        return refuse(statement, sqlstate::invalid_index, "Invalid descriptor index %d for type %d",
                      request.column, request.identifier);
    }
    // The field must be a column attribute even where odbc2_answer would replace its value, so
    // this check comes first.
    const record_field* field = find_record_field(id);
    if (!field || !field->is_column_attribute) {
        return refuse(statement, sqlstate::invalid_field,
                      "Invalid descriptor field index %d for type %d", request.column,
                      request.identifier);
    }
    const auto older =
        request.odbc2 ? odbc2_answer(statement, *record, id, request.text.wide) : std::nullopt;
    return return_attribute(name, statement, request, older ? *older : field->read(*record),
                            field->type);
}

SQLRETURN column_attribute(const char* name, SQLHSTMT handle, const attribute_request& request) {
    return frame<bq_statement>(name, handle, [&](bq_statement& statement) -> SQLRETURN {
        log_msg(statement, trace::entry,
                "%s: statement_handle=%p, column_number=%d, field_identifier=%d, "
                "character_attribute=%p, buffer_length=%d, string_length=%p, numeric_attribute=%p",
                name, handle, request.column, request.identifier, request.text.data,
                request.text.capacity, request.text.length_pointer(), request.number);
        // The records that answer_request reads come from the description, so a statement with
        // nothing to describe fails here.
        if (require_description(name, statement) == SQL_ERROR) return SQL_ERROR;
        return answer_request(name, statement, request);
    });
}

}  // namespace

extern "C" SQLRETURN SQLColAttribute(SQLHSTMT handle, SQLUSMALLINT column, SQLUSMALLINT field,
                                     SQLPOINTER text, SQLSMALLINT capacity, SQLSMALLINT* length,
                                     SQLLEN* number) {
    // The buffer length counts bytes here, in the wide variant too, unlike the character counts of
    // SQLDescribeCol.
    return column_attribute(
        __func__, handle,
        {column, field, bytes_of<SQLCHAR>(text, capacity, length), number, false});
}

extern "C" SQLRETURN SQLColAttributeW(SQLHSTMT handle, SQLUSMALLINT column, SQLUSMALLINT field,
                                      SQLPOINTER text, SQLSMALLINT capacity, SQLSMALLINT* length,
                                      SQLLEN* number) {
    return column_attribute(
        __func__, handle,
        {column, field, bytes_of<SQLWCHAR>(text, capacity, length), number, false});
}

extern "C" SQLRETURN SQLColAttributes(SQLHSTMT handle, SQLUSMALLINT column, SQLUSMALLINT field,
                                      SQLPOINTER text, SQLSMALLINT capacity, SQLSMALLINT* length,
                                      SQLLEN* number) {
    // The final true selects the ODBC 2 answers; everything else takes the same path as
    // SQLColAttribute.
    return column_attribute(
        __func__, handle, {column, field, bytes_of<SQLCHAR>(text, capacity, length), number, true});
}

extern "C" SQLRETURN SQLColAttributesW(SQLHSTMT handle, SQLUSMALLINT column, SQLUSMALLINT field,
                                       SQLPOINTER text, SQLSMALLINT capacity, SQLSMALLINT* length,
                                       SQLLEN* number) {
    return column_attribute(
        __func__, handle,
        {column, field, bytes_of<SQLWCHAR>(text, capacity, length), number, true});
}

}  // namespace twbq
