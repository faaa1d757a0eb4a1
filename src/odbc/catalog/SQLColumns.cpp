#include "odbc/catalog/name_arguments.h"
#include "odbc/frame.h"
#include "query/catalog/bq_columns.h"

namespace twbq {
namespace {

template <class Char>
SQLRETURN columns(const char* name, SQLHSTMT handle, const table_arguments<Char>& names,
                  app_text<Char> column) {
    return frame<bq_statement>(name, handle, [&](bq_statement& statement) {
        log_msg(statement, trace::entry,
                "%s: statement_handle=%p, catalog_name=%q, schema_name=%q, table_name=%q, "
                "column_name=%q",
                name, handle, names.catalog, names.schema, names.table, column);
        // The catalog is a name, not a pattern, and so has no escapes.
        return bq_setup_columns_list(
            statement, {read_text(names.catalog).value_or(""), read_pattern(names.schema),
                        read_pattern(names.table), read_pattern(column)});
    });
}

}  // namespace

extern "C" SQLRETURN SQLColumns(SQLHSTMT handle, SQLCHAR* catalog, SQLSMALLINT catalog_length,
                                SQLCHAR* schema, SQLSMALLINT schema_length, SQLCHAR* table,
                                SQLSMALLINT table_length, SQLCHAR* column,
                                SQLSMALLINT column_length) {
    return columns<SQLCHAR>(
        __func__, handle,
        {{catalog, catalog_length}, {schema, schema_length}, {table, table_length}},
        {column, column_length});
}

extern "C" SQLRETURN SQLColumnsW(SQLHSTMT handle, SQLWCHAR* catalog, SQLSMALLINT catalog_length,
                                 SQLWCHAR* schema, SQLSMALLINT schema_length, SQLWCHAR* table,
                                 SQLSMALLINT table_length, SQLWCHAR* column,
                                 SQLSMALLINT column_length) {
    return columns<SQLWCHAR>(
        __func__, handle,
        {{catalog, catalog_length}, {schema, schema_length}, {table, table_length}},
        {column, column_length});
}

}  // namespace twbq
