#include "odbc/descriptors/changes.h"
#include "odbc/descriptors/fields.h"
#include "odbc/descriptors/records.h"
#include "odbc/frame.h"
#include "runtime/bq_table.h"
#include "runtime/bq_type_rules.h"

namespace twbq {
namespace {

/// A field that is stored as a number, after which the type fields may have to follow.
struct number_field {
    SQLSMALLINT id;
    SQLLEN bq_field::*member;
    std::optional<type_source> leads = {};
};

constexpr number_field number_fields[] = {
    {SQL_DESC_CONCISE_TYPE, &bq_field::concise_type, type_source::concise_type},
    {SQL_DESC_TYPE, &bq_field::type, type_source::type},
    {SQL_DESC_DATETIME_INTERVAL_CODE, &bq_field::datetime_interval_code,
     type_source::interval_code},
    {SQL_DESC_LENGTH, &bq_field::length},
    {SQL_DESC_PRECISION, &bq_field::precision},
    {SQL_DESC_SCALE, &bq_field::scale},
    {SQL_DESC_OCTET_LENGTH, &bq_field::octet_length},
    {SQL_DESC_DATETIME_INTERVAL_PRECISION, &bq_field::datetime_interval_precision},
    {SQL_DESC_NUM_PREC_RADIX, &bq_field::num_prec_radix},
    {SQL_DESC_ROWVER, &bq_field::rowver},
};

/// The number that was passed in place of a pointer; bits beyond the field's type mean nothing.
SQLLEN number_in(SQLPOINTER value, field_type type) {
    if (type == field_type::small) return static_cast<SQLSMALLINT>(as_number(value));
    return type == field_type::integer ? static_cast<SQLINTEGER>(as_number(value))
                                       : as_number(value);
}

SQLRETURN set_count(bq_descriptor& descriptor, SQLLEN count) {
    if (descriptor.role == descriptor_role::result_columns) {
        return fail(descriptor, sqlstate::cannot_modify_ird);
    }
    if (count < 0) return fail(descriptor, sqlstate::invalid_index);
    if (count < get_field_count(descriptor))
        descriptor.records.resize(static_cast<std::size_t>(count));
    return expand_desc(descriptor, "SQLSetDescField", descriptor, static_cast<int>(count));
}

/// Nothing when `id` is no header field.
std::optional<SQLRETURN> set_header(bq_descriptor& descriptor, int id, SQLPOINTER value) {
    if (id == SQL_DESC_ALLOC_TYPE) return fail(descriptor, sqlstate::invalid_field);
    if (id == SQL_DESC_COUNT) return set_count(descriptor, number_in(value, field_type::small));
    if (descriptor.role != descriptor_role::application &&
        is_one_of(id, {SQL_DESC_ARRAY_SIZE, SQL_DESC_BIND_OFFSET_PTR, SQL_DESC_BIND_TYPE})) {
        return fail(descriptor, sqlstate::cannot_modify_ird);
    }
    if (!set_header_field(descriptor.header, id, reinterpret_cast<SQLULEN>(value)))
        return std::nullopt;
    return SQL_SUCCESS;
}

SQLRETURN set_application_field(bq_descriptor& descriptor, bq_field& record, int id,
                                SQLPOINTER value) {
    if (id == SQL_DESC_INDICATOR_PTR) record.indicator_ptr = static_cast<SQLLEN*>(value);
    if (id == SQL_DESC_OCTET_LENGTH_PTR) record.octet_length_ptr = static_cast<SQLLEN*>(value);
    if (id != SQL_DESC_DATA_PTR) return SQL_SUCCESS;
    record.data_ptr = value;
    return bq_perform_consistency_checks(descriptor, record);
}

template <class Char>
SQLRETURN set_parameter_field(bq_descriptor& descriptor, bq_field& record, int id, SQLPOINTER value,
                              SQLINTEGER length) {
    const SQLLEN number = number_in(value, field_type::small);
    if (id == SQL_DESC_PARAMETER_TYPE) {
        if (!is_one_of(number, {SQL_PARAM_INPUT, SQL_PARAM_INPUT_OUTPUT, SQL_PARAM_OUTPUT})) {
            return fail(descriptor, sqlstate::invalid_parameter_type);
        }
        record.parameter_type = number;
    } else if (id == SQL_DESC_NAME) {
        if (length < 0 && length != SQL_NTS) return fail(descriptor, sqlstate::invalid_length);
        record.name = read_text(text_of_bytes<Char>(value, length)).value_or("");
        if (record.name.starts_with('@') && (length == SQL_NTS || record.name.size() > 1)) {
            record.name.erase(0, 1);
        }
    } else if (id == SQL_DESC_UNNAMED) {
        if (number != SQL_UNNAMED) return fail(descriptor, sqlstate::invalid_attribute);
        record.name.clear();
    } else if (is_one_of(id, {SQL_DESC_UNSIGNED, SQL_DESC_FIXED_PREC_SCALE, SQL_DESC_CASE_SENSITIVE,
                              SQL_DESC_TYPE_NAME, SQL_DESC_LOCAL_TYPE_NAME, SQL_DESC_NULLABLE})) {
        return fail(descriptor, sqlstate::invalid_field);
    }
    return SQL_SUCCESS;
}

/// A field that can be read but is not named here is accepted, and nothing is stored.
template <class Char>
SQLRETURN set_record_field(bq_descriptor& descriptor, bq_field& record, int id, SQLPOINTER value,
                           SQLINTEGER length) {
    if (!is_one_of(id, {SQL_DESC_DATA_PTR, SQL_DESC_INDICATOR_PTR, SQL_DESC_OCTET_LENGTH_PTR})) {
        record.data_ptr = nullptr;  // The indicator stays: a NULL must not turn into a value.
    }
    const record_field* field = find_record_field(id);
    if (!field || (id == SQL_DESC_ROWVER && sizeof(Char) > 1)) {
        return fail(descriptor, sqlstate::invalid_field);
    }
    if (const number_field* stored = find_row(number_fields, id)) {
        record.*stored->member = number_in(value, field->type);
        if (!stored->leads) return SQL_SUCCESS;
        return descriptor.role == descriptor_role::parameters
                   ? bq_update_sql_type(descriptor, record, *stored->leads)
                   : bq_update_desc_type(descriptor, record, *stored->leads);
    }
    return descriptor.role == descriptor_role::application
               ? set_application_field(descriptor, record, id, value)
               : set_parameter_field<Char>(descriptor, record, id, value, length);
}

template <class Char>
SQLRETURN set_field(const char* name, SQLHDESC handle, SQLSMALLINT number, SQLSMALLINT id,
                    SQLPOINTER value, SQLINTEGER length) {
    const entry_point entry{name, refuse_if_busy};
    return frame<bq_descriptor>(entry, handle, [&](bq_descriptor& descriptor) -> SQLRETURN {
        log_msg(descriptor, trace::entry,
                "%s: descriptor_handle=%p, rec=%d, field_identifier=%d, value=%p, buffer_length=%d",
                name, handle, number, id, value, length);
        const descriptor_hold hold(descriptor, {&descriptor});
        if (!hold) return SQL_ERROR;
        if (const auto result = set_header(descriptor, id, value)) return *result;
        bq_field* record = writable_record(name, descriptor, number);
        return record ? set_record_field<Char>(descriptor, *record, id, value, length) : SQL_ERROR;
    });
}

}  // namespace

extern "C" SQLRETURN SQLSetDescField(SQLHDESC handle, SQLSMALLINT number, SQLSMALLINT id,
                                     SQLPOINTER value, SQLINTEGER length) {
    return set_field<SQLCHAR>(__func__, handle, number, id, value, length);
}

extern "C" SQLRETURN SQLSetDescFieldW(SQLHDESC handle, SQLSMALLINT number, SQLSMALLINT id,
                                      SQLPOINTER value, SQLINTEGER length) {
    return set_field<SQLWCHAR>(__func__, handle, number, id, value, length);
}

}  // namespace twbq
