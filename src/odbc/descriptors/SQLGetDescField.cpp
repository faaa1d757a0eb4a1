/*
 * Reads one field of a descriptor, from its header or from one of its records. Both entry points
 * meet in get_field, which holds the descriptor, has it described if needed, and tries the header
 * before it looks for a record.
 */
#include "odbc/descriptors/fields.h"
#include "odbc/descriptors/records.h"
#include "odbc/frame.h"

namespace twbq {
namespace {

std::optional<answer> header_answer(const bq_descriptor& descriptor, int id) {
    // The allocation type is not kept in the header; it follows from whether the descriptor is
    // implicit.
    if (id == SQL_DESC_ALLOC_TYPE) {
        return SQLSMALLINT(descriptor.implicit ? SQL_DESC_ALLOC_AUTO : SQL_DESC_ALLOC_USER);
    }
    if (id == SQL_DESC_COUNT) return saturate<SQLSMALLINT>(get_field_count(descriptor));
    const auto value = get_header_field(descriptor.header, id);
    // No value means that the identifier is not a header field, and get_field goes on to the
    // records.
    if (!value) return std::nullopt;
    return as_answer(static_cast<SQLLEN>(*value),
                     id == SQL_DESC_BIND_TYPE ? field_type::integer : field_type::length);
}

SQLRETURN get_field(const char* name, SQLHDESC handle, SQLSMALLINT number, SQLSMALLINT id,
                    const out_buffer& out) {
    return frame<bq_descriptor>(name, handle, [&](bq_descriptor& descriptor) -> SQLRETURN {
        log_msg(
            descriptor, trace::entry,
            "%s: descriptor_handle=%p, rsc=%d, field_identifier=%d, value=%p, buffer_length=%d, "
            "string_length=%p",
            name, handle, number, id, out.data, out.capacity, out.length_pointer());
        // The hold lasts until the lambda returns, so it covers the describing and the reading of
        // the record.
        const auto still = hold_for_reading(descriptor);
        if (describe_for_reading(name, descriptor, out.wide) == SQL_ERROR) return SQL_ERROR;
        // A header field ignores the record number, so it is answered before a bad number can fail
        // the call.
        if (const auto value = header_answer(descriptor, id)) return write_answer(out, *value);
        const bq_field* record = readable_record(descriptor, number);
        if (!record) return SQL_ERROR;
        const record_field* field = find_record_field(id);
        if (!field) return fail(descriptor, sqlstate::invalid_field);
        return return_answer(descriptor, out, as_answer(field->read(*record), field->type));
    });
}

}  // namespace

extern "C" SQLRETURN SQLGetDescField(SQLHDESC handle, SQLSMALLINT number, SQLSMALLINT id,
                                     SQLPOINTER value, SQLINTEGER capacity, SQLINTEGER* length) {
    // The capacity counts bytes, in the wide variant too.
    return get_field(__func__, handle, number, id, bytes_of<SQLCHAR>(value, capacity, length));
}

extern "C" SQLRETURN SQLGetDescFieldW(SQLHDESC handle, SQLSMALLINT number, SQLSMALLINT id,
                                      SQLPOINTER value, SQLINTEGER capacity, SQLINTEGER* length) {
    return get_field(__func__, handle, number, id, bytes_of<SQLWCHAR>(value, capacity, length));
}

}  // namespace twbq
