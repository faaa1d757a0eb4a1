#include "odbc/catalog/name_arguments.h"
#include "odbc/frame.h"
#include "query/catalog/bq_tables.h"

namespace twbq {
namespace {

template <class Char>
SQLRETURN tables(const char* name, SQLHSTMT handle, const table_arguments<Char>& names,
                 app_text<Char> types) {
    return frame<bq_statement>(name, handle, [&](bq_statement& statement) {
        log_msg(statement, trace::entry,
                "%s: statement_handle=%p, catalog_name=%q, schema_name=%q, table_name=%q, "
                "table_type=%q",
                name, handle, names.catalog, names.schema, names.table, types);
        // The forms that list something else want the other names empty; a null pointer is not.
        const auto catalog = read_text(names.catalog), schema = read_text(names.schema);
        if (read_text(names.table) == "") {
            if (catalog == "" && schema == "" && read_text(types) == SQL_ALL_TABLE_TYPES) {
                return bq_setup_types_tables_list(statement);
            }
            if (catalog == SQL_ALL_CATALOGS && schema == "")
                return bq_setup_catalog_tables_list(statement);
            if (catalog == "" && schema == SQL_ALL_SCHEMAS)
                return bq_setup_schema_tables_list(statement);
        }
        return bq_setup_tables_list(
            statement,
            {read_pattern(names.catalog), read_pattern(names.schema), read_pattern(names.table)},
            read_text(types).value_or(""));
    });
}

}  // namespace

extern "C" SQLRETURN SQLTables(SQLHSTMT handle, SQLCHAR* catalog, SQLSMALLINT catalog_length,
                               SQLCHAR* schema, SQLSMALLINT schema_length, SQLCHAR* table,
                               SQLSMALLINT table_length, SQLCHAR* types, SQLSMALLINT types_length) {
    return tables<SQLCHAR>(
        __func__, handle,
        {{catalog, catalog_length}, {schema, schema_length}, {table, table_length}},
        {types, types_length});
}

extern "C" SQLRETURN SQLTablesW(SQLHSTMT handle, SQLWCHAR* catalog, SQLSMALLINT catalog_length,
                                SQLWCHAR* schema, SQLSMALLINT schema_length, SQLWCHAR* table,
                                SQLSMALLINT table_length, SQLWCHAR* types,
                                SQLSMALLINT types_length) {
    return tables<SQLWCHAR>(
        __func__, handle,
        {{catalog, catalog_length}, {schema, schema_length}, {table, table_length}},
        {types, types_length});
}

}  // namespace twbq
