#include "odbc/descriptors/fields.h"

#include "runtime/bq_table.h"

namespace twbq {
namespace {

using enum field_type;

template <auto Member>
field_value member(const bq_field& record) {
    if constexpr (std::is_pointer_v<std::decay_t<decltype(record.*Member)>>) {
        return as_number(record.*Member);
    } else {
        return record.*Member;
    }
}

field_value nothing(const bq_field&) {
    return std::string_view();
}

field_value unnamed(const bq_field& record) {
    return record.name.empty() ? SQL_UNNAMED : SQL_NAMED;
}

constexpr record_field record_fields[] = {
    {SQL_DESC_NAME, text, member<&bq_field::name>},
    {SQL_DESC_LABEL, text, member<&bq_field::name>},
    {SQL_DESC_BASE_COLUMN_NAME, text, member<&bq_field::name>},
    {SQL_DESC_UNNAMED, small, unnamed},
    {SQL_DESC_TABLE_NAME, text, member<&bq_field::table_name>},
    {SQL_DESC_BASE_TABLE_NAME, text, member<&bq_field::table_name>},
    {SQL_DESC_SCHEMA_NAME, text, nothing},
    {SQL_DESC_CATALOG_NAME, text, nothing},
    {SQL_DESC_CONCISE_TYPE, small, member<&bq_field::concise_type>},
    {SQL_DESC_TYPE, small, member<&bq_field::type>},
    {SQL_DESC_TYPE_NAME, text, member<&bq_field::type_name>},
    {SQL_DESC_LOCAL_TYPE_NAME, text, member<&bq_field::local_type_name>},
    {SQL_DESC_LITERAL_PREFIX, text, member<&bq_field::literal_prefix>},
    {SQL_DESC_LITERAL_SUFFIX, text, member<&bq_field::literal_suffix>},
    {SQL_DESC_LENGTH, length, member<&bq_field::length>},
    {SQL_DESC_OCTET_LENGTH, length, member<&bq_field::octet_length>},
    {SQL_DESC_DISPLAY_SIZE, length, member<&bq_field::display_size>},
    {SQL_DESC_PRECISION, small, member<&bq_field::precision>},
    {SQL_DESC_SCALE, small, member<&bq_field::scale>},
    {SQL_DESC_NUM_PREC_RADIX, integer, member<&bq_field::num_prec_radix>},
    {SQL_DESC_FIXED_PREC_SCALE, small, member<&bq_field::fixed_prec_scale>},
    {SQL_DESC_UNSIGNED, small, member<&bq_field::unsigned_flag>},
    {SQL_DESC_NULLABLE, small, member<&bq_field::nullable>},
    {SQL_DESC_UPDATABLE, small, member<&bq_field::updatable>},
    {SQL_DESC_SEARCHABLE, small, member<&bq_field::searchable>},
    {SQL_DESC_AUTO_UNIQUE_VALUE, integer, member<&bq_field::auto_unique_value>},
    {SQL_DESC_CASE_SENSITIVE, integer, member<&bq_field::case_sensitive>},
    {SQL_DESC_DATETIME_INTERVAL_CODE, small, member<&bq_field::datetime_interval_code>, false},
    {SQL_DESC_DATETIME_INTERVAL_PRECISION, integer, member<&bq_field::datetime_interval_precision>,
     false},
    {SQL_DESC_PARAMETER_TYPE, small, member<&bq_field::parameter_type>, false},
    {SQL_DESC_ROWVER, small, member<&bq_field::rowver>, false},
    {SQL_DESC_DATA_PTR, length, member<&bq_field::data_ptr>, false},
    {SQL_DESC_INDICATOR_PTR, length, member<&bq_field::indicator_ptr>, false},
    {SQL_DESC_OCTET_LENGTH_PTR, length, member<&bq_field::octet_length_ptr>, false},
};

/// Hands the header's member for `id`, a count or a pointer, to `use`; false when there is none.
template <class Header, class Use>
bool with_header_field(Header& header, int id, Use use) {
    switch (id) {
        case SQL_DESC_ARRAY_SIZE: use(header.array_size); break;
        case SQL_DESC_BIND_TYPE: use(header.bind_type); break;
        case SQL_DESC_BIND_OFFSET_PTR: use(header.bind_offset_ptr); break;
        case SQL_DESC_ARRAY_STATUS_PTR: use(header.array_status_ptr); break;
        case SQL_DESC_ROWS_PROCESSED_PTR: use(header.rows_processed_ptr); break;
        default: return false;
    }
    return true;
}

}  // namespace

answer as_answer(const field_value& value, field_type type) {
    switch (type) {
        case small: return saturate<SQLSMALLINT>(std::get<SQLLEN>(value));
        case integer: return saturate<SQLINTEGER>(std::get<SQLLEN>(value));
        case length: return std::get<SQLLEN>(value);
        default: return std::get<std::string_view>(value);
    }
}

const record_field* find_record_field(int id) {
    return find_row(record_fields, id);
}

std::optional<SQLULEN> get_header_field(const bq_descriptor_header& header, int id) {
    std::optional<SQLULEN> value;
    with_header_field(header, id, [&](auto field) { value = reinterpret_cast<SQLULEN>(field); });
    return value;
}

bool set_header_field(bq_descriptor_header& header, int id, SQLULEN value) {
    return with_header_field(header, id,
                             [&]<class T>(T& field) { field = reinterpret_cast<T>(value); });
}

}  // namespace twbq
