/*
 * Copies the header and records of one descriptor to another. It checks both handles, refuses an
 * implementation row descriptor as the target, holds both descriptors, and then rebuilds the
 * target from the source.
 */
#include <algorithm>

#include "odbc/descriptors/changes.h"
#include "odbc/frame.h"

namespace twbq {
namespace {

/// What belongs to one value or one result does not travel with the record.
bq_field copy_of(bq_field record) {
    // The record was passed by value, so these resets leave the source untouched.
    record.bound_type = record.concise_type;
    record.mapped_type = record.rowver = 0;
    record.progress = {};
    record.value_buffer.clear();
    record.collected = collected_value::nothing;
    return record;
}

}  // namespace

extern "C" SQLRETURN SQLCopyDesc(SQLHDESC source_handle, SQLHDESC target_handle) {
    bq_descriptor* source = handle_as<bq_descriptor>(source_handle);
    if (!source) return SQL_INVALID_HANDLE;
    const entry_point entry{__func__, refuse_if_busy};
    return frame<bq_descriptor>(entry, target_handle, [&](bq_descriptor& target) -> SQLRETURN {
        log_msg(target, trace::entry, "SQLCopyDesc: source_desc_handle=%p, target_desc_handle=%p",
                source_handle, target_handle);
        if (target.role == descriptor_role::result_columns) {
            return refuse(target, sqlstate::cannot_modify_ird,
                          "Target descriptor is a implementation row descriptor");
        }
        // This must come before the clearing below, which would otherwise empty the source as
        // well.
        if (source == &target) return SQL_SUCCESS;
        // The source is held as well: the calls of its statements change it.
        const descriptor_hold hold(target, {&target, source});
        if (!hold) return SQL_ERROR;
        target.records.clear();
        target.header = source->header;
        // The transform below writes over existing records and adds none, so they must be created
        // first.
        if (expand_desc(target, "SQLCopyDesc", target, get_field_count(*source)) == SQL_ERROR)
            return SQL_ERROR;
        std::ranges::transform(source->records, target.records.begin(), copy_of);
        target.bookmark_record = copy_of(source->bookmark_record);
        return SQL_SUCCESS;
    });
}

}  // namespace twbq
