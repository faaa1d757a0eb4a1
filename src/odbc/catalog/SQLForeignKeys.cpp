#include "odbc/catalog/name_arguments.h"
#include "odbc/frame.h"
#include "query/catalog/bq_empty_lists.h"

namespace twbq {
namespace {

template <class Char>
SQLRETURN foreign_keys(const char* name, SQLHSTMT handle, const table_arguments<Char>& primary,
                       const table_arguments<Char>& foreign) {
    return frame<bq_statement>(name, handle, [&](bq_statement& statement) {
        log_msg(statement, trace::entry,
                "%s: statement_handle=%p, pk_catalog_name=%q, pk_schema_name=%q, pk_table_name=%q, "
                "fk_catalog_name=%q, fk_schema_name=%q, fk_table_name=%q",
                name, handle, primary.catalog, primary.schema, primary.table, foreign.catalog,
                foreign.schema, foreign.table);
        return bq_setup_fk_list(statement);
    });
}

}  // namespace

extern "C" SQLRETURN SQLForeignKeys(SQLHSTMT handle, SQLCHAR* pk_catalog,
                                    SQLSMALLINT pk_catalog_length, SQLCHAR* pk_schema,
                                    SQLSMALLINT pk_schema_length, SQLCHAR* pk_table,
                                    SQLSMALLINT pk_table_length, SQLCHAR* fk_catalog,
                                    SQLSMALLINT fk_catalog_length, SQLCHAR* fk_schema,
                                    SQLSMALLINT fk_schema_length, SQLCHAR* fk_table,
                                    SQLSMALLINT fk_table_length) {
    return foreign_keys<SQLCHAR>(__func__, handle,
                                 {{pk_catalog, pk_catalog_length},
                                  {pk_schema, pk_schema_length},
                                  {pk_table, pk_table_length}},
                                 {{fk_catalog, fk_catalog_length},
                                  {fk_schema, fk_schema_length},
                                  {fk_table, fk_table_length}});
}

extern "C" SQLRETURN SQLForeignKeysW(SQLHSTMT handle, SQLWCHAR* pk_catalog,
                                     SQLSMALLINT pk_catalog_length, SQLWCHAR* pk_schema,
                                     SQLSMALLINT pk_schema_length, SQLWCHAR* pk_table,
                                     SQLSMALLINT pk_table_length, SQLWCHAR* fk_catalog,
                                     SQLSMALLINT fk_catalog_length, SQLWCHAR* fk_schema,
                                     SQLSMALLINT fk_schema_length, SQLWCHAR* fk_table,
                                     SQLSMALLINT fk_table_length) {
    return foreign_keys<SQLWCHAR>(__func__, handle,
                                  {{pk_catalog, pk_catalog_length},
                                   {pk_schema, pk_schema_length},
                                   {pk_table, pk_table_length}},
                                  {{fk_catalog, fk_catalog_length},
                                   {fk_schema, fk_schema_length},
                                   {fk_table, fk_table_length}});
}

}  // namespace twbq
