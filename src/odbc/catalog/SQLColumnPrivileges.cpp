#include "odbc/catalog/name_arguments.h"
#include "odbc/frame.h"
#include "query/catalog/bq_empty_lists.h"

namespace twbq {
namespace {

template <class Char>
SQLRETURN column_privileges(const char* name, SQLHSTMT handle, const table_arguments<Char>& names,
                            app_text<Char> column) {
    return frame<bq_statement>(name, handle, [&](bq_statement& statement) {
        log_msg(statement, trace::entry,
                "%s: statement_handle=%p, catalog_name=%q, schema_name=%q, table_name=%q, "
                "column_name=%q",
                name, handle, names.catalog, names.schema, names.table, column);
        return bq_setup_cp_list(statement);
    });
}

}  // namespace

extern "C" SQLRETURN SQLColumnPrivileges(SQLHSTMT handle, SQLCHAR* catalog,
                                         SQLSMALLINT catalog_length, SQLCHAR* schema,
                                         SQLSMALLINT schema_length, SQLCHAR* table,
                                         SQLSMALLINT table_length, SQLCHAR* column,
                                         SQLSMALLINT column_length) {
    return column_privileges<SQLCHAR>(
        __func__, handle,
        {{catalog, catalog_length}, {schema, schema_length}, {table, table_length}},
        {column, column_length});
}

extern "C" SQLRETURN SQLColumnPrivilegesW(SQLHSTMT handle, SQLWCHAR* catalog,
                                          SQLSMALLINT catalog_length, SQLWCHAR* schema,
                                          SQLSMALLINT schema_length, SQLWCHAR* table,
                                          SQLSMALLINT table_length, SQLWCHAR* column,
                                          SQLSMALLINT column_length) {
    return column_privileges<SQLWCHAR>(
        __func__, handle,
        {{catalog, catalog_length}, {schema, schema_length}, {table, table_length}},
        {column, column_length});
}

}  // namespace twbq
