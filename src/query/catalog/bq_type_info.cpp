/*
 * Answers a request for type information from a fixed table of rows, adapted to the connection.
 * The connection's switches first decide which rows are offered, and date and time codes are put
 * in the form of its ODBC behaviour. The requested type is then compared with those offered rows,
 * falling back to the main type of its family when none has it. The matching rows become catalog
 * cells, which build_catalog receives with the column list and the ordering.
 */
#include "query/catalog/bq_type_info.h"

#include <algorithm>

#include "query/catalog/bq_catalog.h"
#include "runtime/bq_conn.h"
#include "runtime/bq_table.h"
#include "runtime/bq_type_map.h"
#include "runtime/bq_type_rules.h"

namespace twbq {
namespace {

using enum catalog_type;

constexpr catalog_column result_columns[] = {
    {"TYPE_NAME", text, SQL_NO_NULLS, "type_name"},
    {"DATA_TYPE", smallint, SQL_NO_NULLS, "data_type"},
    {"COLUMN_SIZE", integer, SQL_NULLABLE, "column_size"},
    {"LITERAL_PREFIX", text, SQL_NULLABLE, "literal_prefix"},
    {"LITERAL_SUFFIX", text, SQL_NULLABLE, "literal_suffix"},
    {"CREATE_PARAMS", text, SQL_NULLABLE, "create_params"},
    {"NULLABLE", smallint, SQL_NO_NULLS, "nullable"},
    {"CASE_SENSITIVE", smallint, SQL_NO_NULLS, "case_sensitive"},
    {"SEARCHABLE", smallint, SQL_NO_NULLS, "searchable"},
    {"UNSIGNED_ATTRIBUTE", smallint, SQL_NULLABLE, "unsigned_attribute"},
    {"FIXED_PREC_SCALE", smallint, SQL_NO_NULLS, "fixed_prec_scale"},
    {"AUTO_UNIQUE_VALUE", smallint, SQL_NULLABLE, "auto_unique_value"},
    {"LOCAL_TYPE_NAME", text, SQL_NULLABLE, "local_type_name"},
    {"MINIMUM_SCALE", smallint, SQL_NULLABLE, "minimum_scale"},
    {"MAXIMUM_SCALE", smallint, SQL_NULLABLE, "maximum_scale"},
    {"SQL_DATA_TYPE", smallint, SQL_NO_NULLS, "sql_data_type"},
    {"SQL_DATETIME_SUB", smallint, SQL_NULLABLE, "sql_datetime_sub"},
    {"NUM_PREC_RADIX", integer, SQL_NULLABLE, "num_prec_radix"},
    {"INTERVAL_PRECISION", smallint, SQL_NULLABLE, "interval_precision"},
    {"BQ_ORDER", smallint, SQL_NULLABLE, "bq_order"},
};

// Zero-based positions in result_columns: DATA_TYPE, BQ_ORDER, TYPE_NAME. A column inserted before
// any of them shifts these numbers. Among the SQL_VARCHAR rows, STRING has order 0 and comes
// first, then BIGNUMERIC with 1 if it is offered, then GEOGRAPHY, RECORD and STRUCT, which share 2
// and go by name.
constexpr std::size_t by_type_then_preference[] = {1, 19, 0};

// Becomes NULL in the result, so no family can use -1 as a real value.
constexpr int none = -1;
constexpr int string_size = -2;  ///< The size that text and bytes are described with.

/// What the rows of one family of types have in common.
struct type_family {
    int column_size;
    const char *prefix, *suffix;
    bool fixed_prec_scale, case_sensitive;
    // `maximum_scale` also settles MINIMUM_SCALE: a family with a maximum gets a minimum of 0, and
    // one with `none` gets NULL for both.
    int radix, maximum_scale, unsigned_attribute;
};

constexpr type_family booleans{1, nullptr, nullptr, false, false, none, none, SQL_TRUE};
// The largest INT64, 9223372036854775807, has 19 digits. Every INT64 row uses this family, even
// under SQL_TINYINT, because the column behind it is still an INT64.
constexpr type_family integers{19, nullptr, nullptr, false, false, 10, none, SQL_FALSE};
// In decimal digits, as SQLDescribeCol and SQLColumns give them.
constexpr type_family reals{15, nullptr, nullptr, false, false, 10, none, SQL_FALSE};
constexpr type_family decimals{38, nullptr, nullptr, true, true, 10, 9, none};
constexpr type_family big_decimals{76, nullptr, nullptr, true, true, 10, 38, none};
// For BIGNUMERIC offered as SQL_VARCHAR: it keeps the 76 digits but has no radix or scale, which
// belong to numeric types. Unlike `strings`, it has no quotes as literal prefix and suffix.
constexpr type_family big_decimal_text{76, nullptr, nullptr, true, true, none, none, none};
constexpr type_family strings{string_size, "'", "'", false, true, none, none, none};
// Their results are JSON text, whose length does not follow "MaxStringLen".
constexpr type_family records{default_char_length, "'", "'", false, true, none, none, none};
// These sizes are character lengths: clients work out the fraction digits from them.
constexpr type_family dates{10, "{d '", "'}", false, false, none, none, none};
// "hh:mm:ss" is 8 characters, which leaves no fraction digits.
constexpr type_family times{8, "{t '", "'}", false, false, none, none, none};
// "yyyy-mm-dd hh:mm:ss." is 20 characters, so 26 leaves 6 fraction digits.
constexpr type_family timestamps{26, "{ts '", "'}", false, false, none, none, none};

struct type_row {
    SQLSMALLINT data_type;
    const char* name;
    // A reference, so a family has to be an object that lasts as long as the table does.
    const type_family& family;
    int order = 0;  ///< Preference among the rows of one data type.
    /// The row is offered only while this switch has the value `offered_when`.
    bool bq_settings::*depends_on = nullptr;
    bool offered_when = false;
};

// Dates and times are listed here under their SQL_TYPE_ codes, and offered_rows translates them.
// Rows with a switch come in opposites: BIGNUMERIC is either numeric and decimal or text, and TIME
// is either a time or a timestamp, never both on one connection. A change to one side needs the
// same care on the other.
constexpr type_row tinfo[] = {
    {SQL_BIT, "BOOL", booleans},
    {SQL_INTEGER, "INT64", integers},
    {SQL_SMALLINT, "INT64", integers},
    {SQL_TINYINT, "INT64", integers},
    {SQL_BIGINT, "INT64", integers},
    {SQL_VARBINARY, "BYTES", strings},
    {SQL_BINARY, "BYTES", strings},
    {SQL_LONGVARBINARY, "BYTES", strings},
    {SQL_NUMERIC, "NUMERIC", decimals},
    {SQL_DECIMAL, "DECIMAL", decimals},
    {SQL_FLOAT, "FLOAT64", reals},
    {SQL_REAL, "FLOAT64", reals},
    {SQL_DOUBLE, "FLOAT64", reals},
    {SQL_VARCHAR, "STRING", strings},
    {SQL_CHAR, "STRING", strings},
    {SQL_WCHAR, "STRING", strings},
    {SQL_WVARCHAR, "STRING", strings},
    {SQL_LONGVARCHAR, "STRING", strings},
    {SQL_WLONGVARCHAR, "STRING", strings},
    {SQL_VARCHAR, "GEOGRAPHY", strings, 2},
    {SQL_VARCHAR, "RECORD", records, 2},
    {SQL_VARCHAR, "STRUCT", records, 2},
    {SQL_NUMERIC, "BIGNUMERIC", big_decimals, 1, &bq_settings::bn_as_varchar, false},
    {SQL_DECIMAL, "BIGNUMERIC", big_decimals, 1, &bq_settings::bn_as_varchar, false},
    {SQL_VARCHAR, "BIGNUMERIC", big_decimal_text, 1, &bq_settings::bn_as_varchar, true},
    {SQL_TYPE_DATE, "DATE", dates},
    {SQL_TYPE_TIME, "TIME", times, 0, &bq_settings::time_as_timestamp, false},
    {SQL_TYPE_TIMESTAMP, "TIME", timestamps, 0, &bq_settings::time_as_timestamp, true},
    {SQL_TYPE_TIMESTAMP, "DATETIME", timestamps},
    {SQL_TYPE_TIMESTAMP, "TIMESTAMP", timestamps, 1},
};

/// A request for a type that no row has selects the rows of its family's main type.
SQLSMALLINT map_gti_datatype(SQLSMALLINT requested) {
    if (is_character_type(requested)) return SQL_VARCHAR;
    if (is_binary_type(requested)) return SQL_VARBINARY;
    if (is_one_of(requested, {SQL_TINYINT, SQL_SMALLINT, SQL_INTEGER})) return SQL_BIGINT;
    if (is_one_of(requested, {SQL_FLOAT, SQL_REAL})) return SQL_DOUBLE;
    // Other codes come back unchanged. SQL_ALL_TYPES, which no row has, reaches the comparison in
    // bq_setup_gti_list this way, and a type outside these families ends up selecting no rows.
    return requested;
}

// The cells are matched to result_columns by position alone, so the two lists must change
// together. `data_type` is the translated code from offered_rows, which can differ from
// `row.data_type`.
catalog_row type_info_row(const bq_connection& connection, const type_row& row,
                          SQLSMALLINT data_type) {
    const auto number = [](int value) { return value == none ? null_cell : catalog_cell(value); };
    const auto literal = [](const char* value) { return value ? catalog_cell(value) : null_cell; };
    const type_family& family = row.family;
    const SQLSMALLINT subtype = datetime_code(data_type);
    // Text and bytes take their size from the connection's settings, so the same row can show
    // different sizes on two connections.
    const std::int64_t column_size =
        family.column_size == string_size ? string_length(connection.settings) : family.column_size;
    return {row.name,
            data_type,
            column_size,
            literal(family.prefix),
            literal(family.suffix),
            null_cell,
            SQL_NULLABLE,
            number(family.case_sensitive),
            SQL_SEARCHABLE,
            number(family.unsigned_attribute),
            number(family.fixed_prec_scale),
            null_cell,
            row.name,
            number(family.maximum_scale == none ? none : 0),
            number(family.maximum_scale),
            subtype ? SQL_DATETIME : data_type,
            subtype,
            number(family.radix),
            null_cell,
            row.order};
}

/// A row that the connection's switches offer, with its type in the codes of the connection's
/// ODBC behaviour.
struct offered_row {
    // Points into `tinfo`, which is never destroyed while the driver runs.
    const type_row* row;
    SQLSMALLINT data_type;
};

std::vector<offered_row> offered_rows(const bq_connection& connection) {
    std::vector<offered_row> offered;
    for (const type_row& row : tinfo) {
        if (row.depends_on && connection.settings.*row.depends_on != row.offered_when) continue;
        // Zero for a type that is not a date or time, whose code then needs no translation.
        const SQLSMALLINT code = datetime_code(row.data_type);
        offered.push_back(
            {&row, code ? datetime_type(code, connection.odbc_behaviour) : row.data_type});
    }
    return offered;
}

}  // namespace

SQLRETURN bq_setup_gti_list(bq_statement& statement, SQLSMALLINT data_type) {
    const bq_connection& connection = statement.connection;
    const std::vector<offered_row> offered = offered_rows(connection);
    const auto has_rows_of = [&](SQLSMALLINT type) {
        return std::ranges::any_of(
            offered, [&](const offered_row& entry) { return entry.data_type == type; });
    };
    // The type's own rows take precedence: SQL_SMALLINT has an INT64 row and is not widened to
    // SQL_BIGINT. The test looks at offered rows, not at the whole table, so with
    // `time_as_timestamp` on, a request for SQL_TYPE_TIME finds no row.
    const SQLSMALLINT wanted = has_rows_of(data_type) ? data_type : map_gti_datatype(data_type);
    const auto collect = [&](catalog_rows& rows) -> SQLRETURN {
        for (const offered_row& entry : offered) {
            if (wanted == SQL_ALL_TYPES || wanted == entry.data_type) {
                rows.push_back(type_info_row(connection, *entry.row, entry.data_type));
            }
        }
        return SQL_SUCCESS;
    };
    return build_catalog(statement, result_columns, by_type_then_preference, collect);
}

}  // namespace twbq
