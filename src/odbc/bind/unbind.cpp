#include "odbc/bind/unbind.h"

#include "runtime/bq_log.h"

namespace twbq {

SQLRETURN unbind_record(bq_statement& statement, bq_descriptor& descriptor, int number) {
    bq_field* const record = find_record(descriptor, number);
    if (!record) {
        if (!descriptor.records.empty()) log_msg(statement, trace::detail, "unbinding past end");
        return SQL_SUCCESS;
    }
    unbind(*record);
    if (number == 0) return SQL_SUCCESS;
    int count = get_field_count(descriptor);
    log_msg(statement, trace::detail, "check if cleaup can be done %d, %d", number, count);
    if (number < count) return SQL_SUCCESS;

    const char* which = &descriptor == statement.ard ? "ard" : "apd";
    log_msg(statement, trace::detail, "truncating %s list at %d", which, number);
    for (; count > 0; --count) {
        const bq_field& last = descriptor.records.back();
        log_msg(statement, trace::detail, "checking %s %d (%p,%p,%p)", which, count - 1,
                last.data_ptr, last.indicator_ptr, last.octet_length_ptr);
        if (is_bound(last)) {
            log_msg(statement, trace::detail, "stopping at %d", count - 1);
            break;
        }
        descriptor.records.pop_back();
    }
    log_msg(statement, trace::detail, "truncating %s list to %d", which, count);
    if (count == 0) log_msg(statement, trace::detail, "unbinding all");
    return SQL_SUCCESS;
}

}  // namespace twbq
