#include "odbc/catalog/name_arguments.h"
#include "odbc/frame.h"
#include "query/catalog/bq_empty_lists.h"

namespace twbq {
namespace {

template <class Char>
SQLRETURN procedures(const char* name, SQLHSTMT handle, const table_arguments<Char>& names) {
    return frame<bq_statement>(name, handle, [&](bq_statement& statement) {
        log_msg(statement, trace::entry,
                "%s: statement_handle=%p, catalog_name=%q, schema_name=%q, proc_name=%q", name,
                handle, names.catalog, names.schema, names.table);
        return bq_setup_pro_list(statement);
    });
}

}  // namespace

extern "C" SQLRETURN SQLProcedures(SQLHSTMT handle, SQLCHAR* catalog, SQLSMALLINT catalog_length,
                                   SQLCHAR* schema, SQLSMALLINT schema_length, SQLCHAR* procedure,
                                   SQLSMALLINT procedure_length) {
    return procedures<SQLCHAR>(
        __func__, handle,
        {{catalog, catalog_length}, {schema, schema_length}, {procedure, procedure_length}});
}

extern "C" SQLRETURN SQLProceduresW(SQLHSTMT handle, SQLWCHAR* catalog, SQLSMALLINT catalog_length,
                                    SQLWCHAR* schema, SQLSMALLINT schema_length,
                                    SQLWCHAR* procedure, SQLSMALLINT procedure_length) {
    return procedures<SQLWCHAR>(
        __func__, handle,
        {{catalog, catalog_length}, {schema, schema_length}, {procedure, procedure_length}});
}

}  // namespace twbq
