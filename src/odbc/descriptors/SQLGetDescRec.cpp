#include "odbc/descriptors/records.h"
#include "odbc/frame.h"
#include "odbc/text_io.h"

namespace twbq {
namespace {

struct record_outputs {
    SQLSMALLINT *type, *subtype;
    SQLLEN* octet_length;
    SQLSMALLINT *precision, *scale, *nullable;
};

SQLRETURN get_record(const char* name, SQLHDESC handle, SQLSMALLINT number, const out_buffer& label,
                     const record_outputs& out) {
    return frame<bq_descriptor>(name, handle, [&](bq_descriptor& descriptor) -> SQLRETURN {
        log_msg(descriptor, trace::entry,
                "%s: descriptor_handle=%p, rsc=%d, name=%p, buffer_length=%d, string_length=%p, "
                "type=%p, sub_type=%p, length=%p, precision=%p, scale=%p, nullable=%p",
                name, handle, number, label.data, label.capacity, label.length_pointer(), out.type,
                out.subtype, out.octet_length, out.precision, out.scale, out.nullable);
        const auto still = hold_for_reading(descriptor);
        if (describe_for_reading(name, descriptor, label.wide) == SQL_ERROR) return SQL_ERROR;
        if (!label.wide) {
            log_msg(descriptor, trace::detail, "desc: app_desc %d, field_count %d",
                    descriptor.role == descriptor_role::application, get_field_count(descriptor));
        }
        const bq_field* record = readable_record(descriptor, number);
        if (!record) return SQL_ERROR;
        set_output(out.type, saturate<SQLSMALLINT>(record->type));
        set_output(out.subtype, saturate<SQLSMALLINT>(record->datetime_interval_code));
        set_output(out.octet_length, record->octet_length);
        set_output(out.precision, saturate<SQLSMALLINT>(record->precision));
        set_output(out.scale, saturate<SQLSMALLINT>(record->scale));
        set_output(out.nullable, saturate<SQLSMALLINT>(record->nullable));
        return return_text(descriptor, label, record->name);
    });
}

}  // namespace

extern "C" SQLRETURN SQLGetDescRec(SQLHDESC handle, SQLSMALLINT number, SQLCHAR* name,
                                   SQLSMALLINT capacity, SQLSMALLINT* length, SQLSMALLINT* type,
                                   SQLSMALLINT* subtype, SQLLEN* octet_length,
                                   SQLSMALLINT* precision, SQLSMALLINT* scale,
                                   SQLSMALLINT* nullable) {
    return get_record(__func__, handle, number, characters(name, capacity, length),
                      {type, subtype, octet_length, precision, scale, nullable});
}

extern "C" SQLRETURN SQLGetDescRecW(SQLHDESC handle, SQLSMALLINT number, SQLWCHAR* name,
                                    SQLSMALLINT capacity, SQLSMALLINT* length, SQLSMALLINT* type,
                                    SQLSMALLINT* subtype, SQLLEN* octet_length,
                                    SQLSMALLINT* precision, SQLSMALLINT* scale,
                                    SQLSMALLINT* nullable) {
    return get_record(__func__, handle, number, characters(name, capacity, length),
                      {type, subtype, octet_length, precision, scale, nullable});
}

}  // namespace twbq
