#include "odbc/catalog/name_arguments.h"
#include "odbc/frame.h"
#include "query/catalog/bq_empty_lists.h"

namespace twbq {
namespace {

template <class Char>
SQLRETURN special_columns(const char* name, SQLHSTMT handle, SQLUSMALLINT type,
                          const table_arguments<Char>& names, SQLUSMALLINT scope,
                          SQLUSMALLINT nullable) {
    return frame<bq_statement>(name, handle, [&](bq_statement& statement) {
        log_msg(statement, trace::entry,
                "%s: statement_handle=%p, identifier_type=%d, catalog_name=%q, schema_name=%q, "
                "table_name=%q, scope=%d, nullable=%d",
                name, handle, type, names.catalog, names.schema, names.table, scope, nullable);
        return bq_setup_special_columns_list(statement, type);
    });
}

}  // namespace

extern "C" SQLRETURN SQLSpecialColumns(SQLHSTMT handle, SQLUSMALLINT type, SQLCHAR* catalog,
                                       SQLSMALLINT catalog_length, SQLCHAR* schema,
                                       SQLSMALLINT schema_length, SQLCHAR* table,
                                       SQLSMALLINT table_length, SQLUSMALLINT scope,
                                       SQLUSMALLINT nullable) {
    return special_columns<SQLCHAR>(
        __func__, handle, type,
        {{catalog, catalog_length}, {schema, schema_length}, {table, table_length}}, scope,
        nullable);
}

extern "C" SQLRETURN SQLSpecialColumnsW(SQLHSTMT handle, SQLUSMALLINT type, SQLWCHAR* catalog,
                                        SQLSMALLINT catalog_length, SQLWCHAR* schema,
                                        SQLSMALLINT schema_length, SQLWCHAR* table,
                                        SQLSMALLINT table_length, SQLUSMALLINT scope,
                                        SQLUSMALLINT nullable) {
    return special_columns<SQLWCHAR>(
        __func__, handle, type,
        {{catalog, catalog_length}, {schema, schema_length}, {table, table_length}}, scope,
        nullable);
}

}  // namespace twbq
