/*
 * Builds, copies, unbinds and grows descriptor records. The two bookmark builders share one
 * helper, and expand_desc turns a failed allocation into an error on the caller's handle.
 */
#include "runtime/bq_desc.h"

#include "runtime/bq_err.h"

namespace twbq {
namespace {

bq_field bookmark_field(SQLSMALLINT type, SQLLEN display_size, SQLLEN length) {
    bq_field record;
    record.concise_type = record.type = type;
    record.display_size = display_size;
    record.octet_length = 4;
    record.length = length;
    record.unsigned_flag = type == SQL_INTEGER;
    return record;
}

}  // namespace

bq_field bq_fixed_bookmark_field() {
    return bookmark_field(SQL_INTEGER, 10, 11);
}

bq_field bq_var_bookmark_field() {
    return bookmark_field(SQL_VARBINARY, 8, 8);
}

void unbind(bq_field& record) {
    record.data_ptr = nullptr;
    record.indicator_ptr = record.octet_length_ptr = nullptr;
}

void bq_copy_desc(const bq_field& source, bq_field& target) {
    // Working on a copy leaves the target unchanged if copying a text throws. A field that is not
    // restored from the target below, including any added later, comes from the source.
    bq_field copy = source;
    copy.parameter_type = target.parameter_type;
    copy.datetime_interval_precision = target.datetime_interval_precision;
    copy.data_ptr = target.data_ptr;
    copy.indicator_ptr = target.indicator_ptr;
    copy.octet_length_ptr = target.octet_length_ptr;
    target = std::move(copy);
}

SQLRETURN expand_desc(bq_handle_header& caller, const char* function, bq_descriptor& descriptor,
                      int count) {
    // Records are never dropped here, and a zero or negative count returns at once, so the cast
    // below sees only positive numbers.
    if (count <= get_field_count(descriptor)) return SQL_SUCCESS;
    try {
        // Growing can move the records, so pointers obtained earlier from find_record may no
        // longer be used, except that to the bookmark.
        descriptor.records.resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        log_msg(caller, trace::error, "%s: failed to expand descriptor", function);
        return fail(caller, sqlstate::no_memory, "failed expanding descriptor");
    }
    return SQL_SUCCESS;
}

}  // namespace twbq
