#include "odbc/catalog/name_arguments.h"
#include "odbc/frame.h"
#include "query/catalog/bq_empty_lists.h"

namespace twbq {
namespace {

template <class Char>
SQLRETURN primary_keys(const char* name, SQLHSTMT handle, const table_arguments<Char>& names) {
    return frame<bq_statement>(name, handle, [&](bq_statement& statement) {
        log_msg(statement, trace::entry,
                "%s: statement_handle=%p, catalog_name=%q, schema_name=%q, table_name=%q", name,
                handle, names.catalog, names.schema, names.table);
        return bq_setup_pk_list(statement);
    });
}

}  // namespace

extern "C" SQLRETURN SQLPrimaryKeys(SQLHSTMT handle, SQLCHAR* catalog, SQLSMALLINT catalog_length,
                                    SQLCHAR* schema, SQLSMALLINT schema_length, SQLCHAR* table,
                                    SQLSMALLINT table_length) {
    return primary_keys<SQLCHAR>(
        __func__, handle,
        {{catalog, catalog_length}, {schema, schema_length}, {table, table_length}});
}

extern "C" SQLRETURN SQLPrimaryKeysW(SQLHSTMT handle, SQLWCHAR* catalog, SQLSMALLINT catalog_length,
                                     SQLWCHAR* schema, SQLSMALLINT schema_length, SQLWCHAR* table,
                                     SQLSMALLINT table_length) {
    return primary_keys<SQLWCHAR>(
        __func__, handle,
        {{catalog, catalog_length}, {schema, schema_length}, {table, table_length}});
}

}  // namespace twbq
