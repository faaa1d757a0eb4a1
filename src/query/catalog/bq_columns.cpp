/*
 * Answers SQLColumns by reading table schemas from the service and turning each matching field
 * into one row. A request that names both dataset and table goes straight to that table, while
 * others search the project and handle each table found in the same way. The rows pass through
 * build_catalog, which sorts them by table and position. Tables that cannot be read because they
 * are absent or refused add no rows instead of failing the call.
 */
#include "query/catalog/bq_columns.h"

#include <algorithm>
#include <limits>

#include "runtime/bq_table.h"
#include "runtime/bq_type_map.h"
#include "runtime/bq_type_rules.h"
#include "service/bq_rest.h"

namespace twbq {
namespace {

using enum catalog_type;

// The order here is tied to the initializer in column_row and to the indexes in
// by_table_then_position; a column added or moved in one place must be changed in all three.
constexpr catalog_column result_columns[] = {
    {"TABLE_CAT", text, SQL_NULLABLE, "null"},
    {"TABLE_SCHEM", text, SQL_NULLABLE, "null"},
    {"TABLE_NAME", text, SQL_NULLABLE, "meta_1"},
    {"COLUMN_NAME", text, SQL_NO_NULLS, "name"},
    {"DATA_TYPE", smallint, SQL_NO_NULLS, "type"},
    {"TYPE_NAME", text, SQL_NO_NULLS, "type"},
    {"COLUMN_SIZE", integer, SQL_NULLABLE, "length"},
    {"BUFFER_LENGTH", integer, SQL_NULLABLE, "length"},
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

// Indexes into result_columns: catalog, schema, table and ORDINAL_POSITION. Ordinals are held as
// integers, so column 10 sorts after column 9, not after column 1.
constexpr std::size_t by_table_then_position[] = {0, 1, 2, 16};

/// What SQLColumns gives besides the size, which is that of the column's description.
struct column_lengths {
    // The type code that find_row looks for.
    SQLSMALLINT id;
    std::int64_t buffer_length, octet_length;
    std::optional<std::int64_t> radix = {};  ///< Only numbers have one: sizes count digits.
};

// Types with fixed lengths come from the table, the rest from their mapping and description. A
// BIGINT, for example, gets a buffer length of 19, an octet length of 8 and radix 10.
column_lengths lengths_of(const bq_mapped_type& mapped, const bq_field& described) {
    const SQLLEN digits = mapped.precision;
    const column_lengths known[] = {
        {SQL_BIT, 1, 1},          {SQL_BIGINT, 19, 8, 10},  {SQL_NUMERIC, digits, digits, 10},
        {SQL_INTEGER, 11, 4, 10}, {SQL_SMALLINT, 5, 2, 10}, {SQL_DOUBLE, 8, 8, 10},
        {SQL_TYPE_DATE, 6, 6},    {SQL_TYPE_TIME, 6, 6},    {SQL_TYPE_TIMESTAMP, 16, 16},
    };
    // Looked up by the ODBC 3 code, so that a date or time mapped to an ODBC 2 code still finds
    // its row.
    const column_lengths* row = find_row(known, odbc3_type(mapped.sql_type));
    // Text and bytes take as many octets as their results are described with, as far as an
    // INTEGER column can say: long text takes two octets a character.
    const std::int64_t octets =
        std::min<std::int64_t>(described.octet_length, std::numeric_limits<SQLINTEGER>::max());
    // The fallback leaves the radix unset, which column_row reports as NULL.
    return row ? *row : column_lengths{mapped.sql_type, mapped.size, octets};
}

// Builds the cells in the order of result_columns. `entry` is the field's raw JSON, needed beside
// the parsed field for its description, and `ordinal` is its one-based place in the whole schema.
catalog_row column_row(bq_statement& statement, const listed_table& table, const json_t* entry,
                       std::int64_t ordinal) {
    const bq_schema_field field = read_schema_field(entry);
    const bq_mapped_type mapped = bq_map_type(statement.connection, field);
    const bq_field described = describe_field(statement.connection, field);
    const column_lengths lengths = lengths_of(mapped, described);
    const std::int64_t type = mapped.sql_type;
    // Only the codes of ODBC 3 are split into a type and a subtype.
    const std::int64_t subtype = type == odbc3_type(type) ? datetime_code(type) : 0;
    // Every other mode, REPEATED among them, is reported as not nullable.
    const bool nullable = field.mode == "NULLABLE";
    const auto remarks = extract_json_string(entry, "description");
    return {bq_string(table.project),
            bq_string(table.dataset),
            bq_string(table.table),
            bq_string(field.name),
            type,
            bq_string(field.type),
            column_size(described),
            lengths.buffer_length,
            mapped.scale,
            lengths.radix ? catalog_cell(*lengths.radix) : null_cell,
            nullable ? SQL_NULLABLE : SQL_NO_NULLS,
            remarks ? catalog_cell(bq_string(*remarks)) : null_cell,
            null_cell,
            subtype ? SQL_DATETIME : type,
            subtype ? catalog_cell(subtype) : null_cell,
            lengths.octet_length,
            ordinal,
            nullable ? "YES" : "NO"};
}

/// The table is not there, not to be seen, or not named as a table can be.
bool is_absence(int status) {
    return status == 400 || status == 403 || status == 404;
}

// Appends one table's matching columns to `rows`, which may already hold those of other tables.
SQLRETURN add_columns_to_rows(bq_statement& statement, catalog_rows& rows,
                              const listed_table& table, const bq_string& pattern) {
    // Lives outside the page callback, so the count would carry on from one page to the next.
    std::int64_t ordinal = 0;
    const auto add_fields = [&](const json_t* page) -> SQLRETURN {
        const json_t* fields = json_object_get(json_object_get(page, "schema"), "fields");
        for (std::size_t i = 0; i < json_array_size(fields); ++i) {
            const json_t* entry = json_array_get(fields, i);
            const bq_schema_field field = read_schema_field(entry);
            // Counted before the filter: if only the third field matches the pattern, its ordinal
            // is still 3.
            ++ordinal;
            if (field.name.empty() || field.type.empty() || !matches(pattern, field.name)) continue;
            rows.push_back(column_row(statement, table, entry, ordinal));
        }
        return SQL_SUCCESS;
    };
    // The whole schema is read even for one column, whose place in it is part of the answer.
    const rest_path path{"projects",    table.project, "datasets",
                         table.dataset, "tables",      table.table};

    // Remembered so that an excused refusal takes back only what this table added, not the rows of
    // tables before it.
    const std::size_t earlier = rows.size();
    excused_refusals absent{is_absence};
    const SQLRETURN result = read_pages(statement, path, {}, add_fields, &absent);
    // SQL_NO_DATA is handled as an excused refusal and becomes success with no rows; any other
    // result, errors included, goes to the caller unchanged.
    if (result != SQL_NO_DATA) return result;
    rows.resize(earlier);
    return SQL_SUCCESS;
}

}  // namespace

SQLRETURN bq_setup_columns_list(bq_statement& statement, const name_patterns& patterns) {
    return build_catalog(
        statement, result_columns, by_table_then_position, [&](catalog_rows& rows) {
            // Worked out inside the callback, after build_catalog has dropped the old result; the
            // working catalog is asked for only when the caller named none.
            const bq_string project = sets_condition(patterns.catalog)
                                          ? patterns.catalog
                                          : working_catalog(statement.connection).project_id;
            const auto add = [&](const listed_table& table) {
                return add_columns_to_rows(statement, rows, table, patterns.column);
            };
            // With both names given no listing is needed. They go into the request path as they
            // are, and a table that is absent yields an empty result through is_absence.
            if (sets_condition(patterns.schema) && sets_condition(patterns.table)) {
                return add({project, patterns.schema, patterns.table, {}});
            }
            return search_project(statement, project, patterns, add);
        });
}

}  // namespace twbq
