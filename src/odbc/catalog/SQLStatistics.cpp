#include "odbc/catalog/name_arguments.h"
#include "odbc/frame.h"
#include "query/catalog/bq_empty_lists.h"

namespace twbq {
namespace {

template <class Char>
SQLRETURN statistics(const char* name, SQLHSTMT handle, const table_arguments<Char>& names,
                     SQLUSMALLINT unique, SQLUSMALLINT reserved) {
    return frame<bq_statement>(name, handle, [&](bq_statement& statement) {
        log_msg(statement, trace::entry,
                "%s: statement_handle=%p, catalog_name=%q, schema_name=%q, table_name=%q, "
                "unique=%d, reserved=%d",
                name, handle, names.catalog, names.schema, names.table, unique, reserved);
        return bq_setup_statistics_list(statement);
    });
}

}  // namespace

extern "C" SQLRETURN SQLStatistics(SQLHSTMT handle, SQLCHAR* catalog, SQLSMALLINT catalog_length,
                                   SQLCHAR* schema, SQLSMALLINT schema_length, SQLCHAR* table,
                                   SQLSMALLINT table_length, SQLUSMALLINT unique,
                                   SQLUSMALLINT reserved) {
    return statistics<SQLCHAR>(
        __func__, handle,
        {{catalog, catalog_length}, {schema, schema_length}, {table, table_length}}, unique,
        reserved);
}

extern "C" SQLRETURN SQLStatisticsW(SQLHSTMT handle, SQLWCHAR* catalog, SQLSMALLINT catalog_length,
                                    SQLWCHAR* schema, SQLSMALLINT schema_length, SQLWCHAR* table,
                                    SQLSMALLINT table_length, SQLUSMALLINT unique,
                                    SQLUSMALLINT reserved) {
    return statistics<SQLWCHAR>(
        __func__, handle,
        {{catalog, catalog_length}, {schema, schema_length}, {table, table_length}}, unique,
        reserved);
}

}  // namespace twbq
