#include "odbc/frame.h"
#include "query/catalog/bq_type_info.h"

namespace twbq {
namespace {

SQLRETURN type_info(const char* name, SQLHSTMT handle, SQLSMALLINT data_type) {
    return frame<bq_statement>(name, handle, [&](bq_statement& statement) {
        log_msg(statement, trace::entry, "%s: statement_handle=%p, data_type=%d", name, handle,
                data_type);
        return bq_setup_gti_list(statement, data_type);
    });
}

}  // namespace

extern "C" SQLRETURN SQLGetTypeInfo(SQLHSTMT handle, SQLSMALLINT data_type) {
    return type_info(__func__, handle, data_type);
}

extern "C" SQLRETURN SQLGetTypeInfoW(SQLHSTMT handle, SQLSMALLINT data_type) {
    return type_info(__func__, handle, data_type);
}

}  // namespace twbq
