#include "odbc/descriptors/changes.h"
#include "odbc/descriptors/records.h"
#include "odbc/frame.h"
#include "runtime/bq_type_rules.h"

namespace twbq {

extern "C" SQLRETURN SQLSetDescRec(SQLHDESC handle, SQLSMALLINT number, SQLSMALLINT type,
                                   SQLSMALLINT subtype, SQLLEN length, SQLSMALLINT precision,
                                   SQLSMALLINT scale, SQLPOINTER data, SQLLEN* octet_length,
                                   SQLLEN* indicator) {
    const entry_point entry{__func__, refuse_if_busy};
    return frame<bq_descriptor>(entry, handle, [&](bq_descriptor& descriptor) -> SQLRETURN {
        log_msg(descriptor, trace::entry,
                "SQLSetDescRec: descriptor_handle=%p, rec=%d, type=%d, subtype=%d, length=%d, "
                "precision=%d, scale=%d, data=%p, string_lengt=%p, indicator=%p",
                handle, number, type, subtype, length, precision, scale, data, octet_length,
                indicator);
        const descriptor_hold hold(descriptor, {&descriptor});
        if (!hold) return SQL_ERROR;
        bq_field* record = writable_record("SQLSetDescRec", descriptor, number);
        if (!record) return SQL_ERROR;
        // On an IPD nothing is stored and nothing is derived again, so that the description that
        // the service gave, and that the parameters are sent by, stays whole: it is only checked.
        if (descriptor.role == descriptor_role::application) {
            unbind(*record);
            record->type = type;
            record->datetime_interval_code = subtype;
            if (bq_update_desc_type(descriptor, *record, type_source::type) == SQL_ERROR) {
                log_msg(descriptor, trace::error, "SQLSetDescRec: failed in bq_update_desc_type");
                return SQL_ERROR;
            }
            record->octet_length = length;
            record->precision = precision;
            record->scale = scale;
            record->data_ptr = data;
            record->octet_length_ptr = octet_length;
            record->indicator_ptr = indicator;
        }
        return bq_perform_consistency_checks(descriptor, *record);
    });
}

}  // namespace twbq
