/*
 * Gives catalog functions results that have their full set of columns but no rows. Each function
 * only lays out its columns and hands them to build_catalog without a `collect` callback, so no
 * service request is made here for rows. The statement still ends up executed and described, which
 * lets an application bind columns and fetch, finding no data at once. The order of the columns
 * matters, since applications bind them by number.
 */
#include "query/catalog/bq_empty_lists.h"

#include "query/catalog/bq_catalog.h"

namespace twbq {
namespace {

using enum catalog_type;

// Shared by the table and the column privileges. The latter inserts a column at index 3, so a
// change among the first three entries here must be matched in bq_setup_cp_list.
constexpr catalog_column table_privilege_columns[] = {
    {"TABLE_CAT", text, SQL_NULLABLE, "null"},    {"TABLE_SCHEM", text, SQL_NULLABLE, "null"},
    {"TABLE_NAME", text, SQL_NO_NULLS, "meta_1"}, {"GRANTOR", text, SQL_NULLABLE, "name"},
    {"GRANTEE", text, SQL_NO_NULLS, "name"},      {"PRIVILEGE", text, SQL_NO_NULLS, "name"},
    {"IS_GRANTABLE", text, SQL_NO_NULLS, "name"},
};

}  // namespace

// Takes no table name, because the answer is the same for any table: no statistics and no indexes.
// Like the others here, it still replaces the statement's earlier result and text.
SQLRETURN bq_setup_statistics_list(bq_statement& statement) {
    // Static storage is possible because nothing in the list depends on the call; build_catalog
    // needs the list only until it returns.
    static constexpr catalog_column columns[] = {
        {"TABLE_CAT", text, SQL_NULLABLE, "null"},
        {"TABLE_SCHEM", text, SQL_NULLABLE, "null"},
        {"TABLE_NAME", text, SQL_NO_NULLS, "meta_1"},
        {"NON_UNIQUE", smallint, SQL_NO_NULLS, "non_unique"},
        {"INDEX_QUALIFIER", text, SQL_NULLABLE, "index_qualifier"},
        {"INDEX_NAME", text, SQL_NULLABLE, "index_name"},
        {"TYPE", smallint, SQL_NO_NULLS, "type"},
        {"ORDINAL_POSITION", smallint, SQL_NO_NULLS, "ordinal_position"},
        {"COLUMN_NAME", text, SQL_NULLABLE, "column_name"},
        {"ASC_OR_DESC", text, SQL_NULLABLE, "asc_or_desc"},
        {"CARDINALITY", integer, SQL_NO_NULLS, "cardinatlity"},
        {"PAGES", integer, SQL_NO_NULLS, "pages"},
        {"FILTER_CONDITION", text, SQL_NULLABLE, "filter_condition"},
    };
    return build_catalog(statement, columns);
}

// The identifier type changes nothing but the key of SCOPE, which is reported as that column's
// table name. Names, types and the empty row set are the same for every value.
SQLRETURN bq_setup_special_columns_list(bq_statement& statement, SQLUSMALLINT identifier_type) {
    // Built anew on each call, unlike the other lists, since the first entry depends on the
    // argument.
    const catalog_column columns[] = {
        {"SCOPE", smallint, SQL_NULLABLE, identifier_type == SQL_BEST_ROWID ? "2" : "null"},
        {"COLUMN_NAME", text, SQL_NO_NULLS, "name"},
        {"DATA_TYPE", smallint, SQL_NO_NULLS, "type"},
        {"TYPE_NAME", text, SQL_NO_NULLS, "type"},
        {"COLUMN_SIZE", integer, SQL_NULLABLE, "byteLength"},
        {"BUFFER_LENGTH", integer, SQL_NULLABLE, "byteLength"},
        {"DECIMAL_DIGITS", smallint, SQL_NULLABLE, "scale"},
        {"PSEUDO_COLUMN", smallint, SQL_NULLABLE, "2"},
    };
    return build_catalog(statement, columns);
}

// Succeeds with no rows, so a caller sees a table without a primary key and not an error.
SQLRETURN bq_setup_pk_list(bq_statement& statement) {
    static constexpr catalog_column columns[] = {
        {"TABLE_CAT", text, SQL_NULLABLE, "null"},     {"TABLE_SCHEM", text, SQL_NULLABLE, "null"},
        {"TABLE_NAME", text, SQL_NO_NULLS, "meta_1"},  {"COLUMN_NAME", text, SQL_NO_NULLS, "name"},
        {"KEY_SEQ", integer, SQL_NO_NULLS, "ordinal"}, {"PK_NAME", text, SQL_NO_NULLS, "name"},
    };
    return build_catalog(statement, columns);
}

// The key columns of both tables stand side by side, first the referenced table's (PK), then the
// referencing one's (FK). The same layout serves whichever side the caller asked about, so neither
// is passed in.
SQLRETURN bq_setup_fk_list(bq_statement& statement) {
    static constexpr catalog_column columns[] = {
        {"PKTABLE_CAT", text, SQL_NULLABLE, "null"},
        {"PKTABLE_SCHEM", text, SQL_NULLABLE, "null"},
        {"PKTABLE_NAME", text, SQL_NO_NULLS, "meta_1"},
        {"PKCOLUMN_NAME", text, SQL_NO_NULLS, "name"},
        {"FKTABLE_CAT", text, SQL_NULLABLE, "null"},
        {"FKTABLE_SCHEM", text, SQL_NULLABLE, "null"},
        {"FKTABLE_NAME", text, SQL_NO_NULLS, "meta_1"},
        {"FKCOLUMN_NAME", text, SQL_NO_NULLS, "name"},
        {"KEY_SEQ", smallint, SQL_NO_NULLS, "type"},
        {"UPDATE_RULE", smallint, SQL_NULLABLE, "type"},
        {"DELETE_RULE", smallint, SQL_NULLABLE, "type"},
        {"FK_NAME", text, SQL_NULLABLE, "name"},
        {"PK_NAME", text, SQL_NULLABLE, "name"},
        {"DEFERRABILITY", smallint, SQL_NULLABLE, "type"},
    };
    return build_catalog(statement, columns);
}

// The three NUM_ columns hold places in the layout that ODBC reserves for future use; applications
// should not rely on them, but later columns keep their numbers through them.
SQLRETURN bq_setup_pro_list(bq_statement& statement) {
    static constexpr catalog_column columns[] = {
        {"PROCEDURE_CAT", text, SQL_NULLABLE, "null"},
        {"PROCEDURE_SCHEM", text, SQL_NULLABLE, "null"},
        {"PROCEDURE_NAME", text, SQL_NO_NULLS, "meta_1"},
        {"NUM_INPUT_PARAMS", smallint, SQL_NULLABLE, "type"},
        {"NUM_OUTPUT_PARAMS", smallint, SQL_NULLABLE, "type"},
        {"NUM_RESULT_SETS", smallint, SQL_NULLABLE, "type"},
        {"REMARKS", text, SQL_NULLABLE, "null"},
        {"PROCEDURE_TYPE", smallint, SQL_NULLABLE, "type"},
    };
    return build_catalog(statement, columns);
}

// From DATA_TYPE on, the names largely follow those of SQLColumns, but COLUMN_TYPE comes before
// them, so column numbers differ between the two results.
SQLRETURN bq_setup_procol_list(bq_statement& statement) {
    static constexpr catalog_column columns[] = {
        {"PROCEDURE_CAT", text, SQL_NULLABLE, "null"},
        {"PROCEDURE_SCHEM", text, SQL_NULLABLE, "null"},
        {"PROCEDURE_NAME", text, SQL_NO_NULLS, "meta_1"},
        {"COLUMN_NAME", text, SQL_NO_NULLS, "name"},
        {"COLUMN_TYPE", smallint, SQL_NO_NULLS, "type"},
        {"DATA_TYPE", smallint, SQL_NO_NULLS, "type"},
        {"TYPE_NAME", text, SQL_NO_NULLS, "type"},
        {"COLUMN_SIZE", integer, SQL_NULLABLE, "byteLength"},
        {"BUFFER_LENGTH", integer, SQL_NULLABLE, "byteLength"},
        {"DECIMAL_DIGITS", smallint, SQL_NULLABLE, "scale"},
        {"NUM_PREC_RADIX", smallint, SQL_NULLABLE, "type"},
        {"NULLABLE", smallint, SQL_NULLABLE, "nillable"},
        {"REMARKS", text, SQL_NULLABLE, "null"},
        {"COLUMN_DEF", text, SQL_NULLABLE, "formula"},
        {"SQL_DATA_TYPE", smallint, SQL_NO_NULLS, "type"},
        {"SQL_DATETIME_SUB", smallint, SQL_NULLABLE, "type"},
        {"CHAR_OCTET_LENGTH", integer, SQL_NULLABLE, "byteLength"},
        {"ORDINAL_POSITION", integer, SQL_NO_NULLS, "ordinal"},
        {"IS_NULLABLE", text, SQL_NULLABLE, "nillable"},
    };
    return build_catalog(statement, columns);
}

// Uses the shared list unchanged, which gives seven columns.
SQLRETURN bq_setup_tp_list(bq_statement& statement) {
    return build_catalog(statement, table_privilege_columns);
}

SQLRETURN bq_setup_cp_list(bq_statement& statement) {
    // A copy, because the shared list is constant. Only pointers to string literals are copied, so
    // the names and keys stay valid after the vector is gone.
    std::vector columns(std::begin(table_privilege_columns), std::end(table_privilege_columns));
    // Index 3 puts COLUMN_NAME right after TABLE_NAME and moves GRANTOR from the fourth column to
    // the fifth, for eight columns in all.
    columns.insert(columns.begin() + 3, {"COLUMN_NAME", text, SQL_NO_NULLS, "name"});
    return build_catalog(statement, columns);
}

}  // namespace twbq
