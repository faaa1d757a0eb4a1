/*
 * Turns a schema field of the service into the ODBC record of a result column. bq_map_type picks
 * an SQL type and its sizes from the field's type, its mode and the connection's settings;
 * shape_of derives display size, lengths and literal affixes from that; describe_field merges both
 * into a bq_field. Date and time types leave the first step in the codes of the environment's ODBC
 * version, so the later steps look at them through datetime_code or odbc3_type. column_size and
 * keep_microseconds work on a finished record.
 */
#include "runtime/bq_type_map.h"

#include <limits>

#include "runtime/bq_env.h"
#include "runtime/bq_log.h"
#include "runtime/bq_table.h"
#include "runtime/bq_type_rules.h"

namespace twbq {
namespace {

constexpr SQLLEN string_size = -1;  ///< Stands for "MaxStringLen", or the default length.

/// A TIMESTAMP that keeps its microseconds.
constexpr bq_mapped_type precise_timestamp{SQL_TYPE_TIMESTAMP, 26, 0, 6};

struct type_mapping {
    std::string_view id;
    bq_mapped_type mapped;
    // Names a switch in the settings that must be on for the row to count; null means that it
    // counts under any settings. Such a row has to stand before the plain row of the same id, or
    // it is never reached.
    bool bq_settings::*only_with = nullptr;
};

// The first row that fits counts. Any other type is described like a STRING.
constexpr type_mapping type_mappings[] = {
    {"BYTES", {SQL_VARBINARY, string_size}},
    {"INTEGER", {SQL_BIGINT}},
    {"INT64", {SQL_BIGINT}},
    {"INT", {SQL_INTEGER}},
    {"SMALLINT", {SQL_SMALLINT}},
    {"FLOAT", {SQL_DOUBLE}},
    {"FLOAT64", {SQL_DOUBLE}},
    {"BOOLEAN", {SQL_BIT}},
    {"BOOL", {SQL_BIT}},
    {"TIMESTAMP", precise_timestamp, &bq_settings::hp_timestamp},
    {"TIMESTAMP", {SQL_TYPE_TIMESTAMP, 19}},
    {"DATE", {SQL_TYPE_DATE}},
    {"TIME", {SQL_TYPE_TIMESTAMP, 15, 0, 6}, &bq_settings::time_as_timestamp},
    {"TIME", {SQL_TYPE_TIME}},
    {"DATETIME", {SQL_TYPE_TIMESTAMP, 26, 0, 6}},
    {"NUMERIC", {SQL_NUMERIC, 0, 38, 9}},
    {"BIGNUMERIC", {SQL_WVARCHAR, 78}, &bq_settings::bn_as_varchar},
    {"BIGNUMERIC", {SQL_NUMERIC, 0, 76, 38}},
    {"RECORD", {SQL_WLONGVARCHAR}},
    {"STRUCT", {SQL_WLONGVARCHAR}},
};

struct column_shape {
    SQLSMALLINT id;
    SQLLEN display_size, precision, length, octet_length, radix, searchable;
    const char* type_name;
    const char* prefix = "";
    const char* suffix = "";
};

constexpr SQLLEN unbounded = std::numeric_limits<std::int32_t>::max();

// The table is built anew for each call because the rows of variable size take their numbers from
// `mapped`.
column_shape shape_of(const bq_mapped_type& mapped) {
    const SQLLEN size = mapped.size;
    // Room for a sign, and for a decimal point when there is a scale: precision 38 with scale 9
    // gives 40 characters.
    const SQLLEN digits = mapped.precision + (mapped.scale > 0 ? 2 : 1);
    const column_shape shapes[] = {
        {SQL_WVARCHAR, size, size, size, 2 * size, 0, SQL_SEARCHABLE, "nvarchar", "'", "'"},
        // Binary data is shown as two hexadecimal digits a byte.
        {SQL_VARBINARY, 2 * size, size, size, size, 0, SQL_SEARCHABLE, "base64", "0x"},
        {SQL_BIGINT, 20, 19, 20, 8, 10, SQL_PRED_BASIC, "bigint"},
        {SQL_INTEGER, 11, 10, 10, 4, 10, SQL_PRED_BASIC, "int"},
        {SQL_SMALLINT, 6, 5, 5, 2, 10, SQL_PRED_BASIC, "smallint"},
        {SQL_DOUBLE, 24, 53, 53, 8, 2, SQL_PRED_BASIC, "double"},
        {SQL_BIT, 1, 1, 1, 1, 0, SQL_PRED_BASIC, "bit"},
        {SQL_NUMERIC, digits, mapped.precision, digits, digits, 10, SQL_PRED_BASIC, "numeric"},
        {SQL_TYPE_DATE, 10, 0, 0, 6, 0, SQL_SEARCHABLE, "date", "{d '", "'}"},
        {SQL_TYPE_TIME, 8, 0, 6, 6, 0, SQL_SEARCHABLE, "time", "{t '", "'}"},
        {SQL_TYPE_TIMESTAMP, size, 0, size, 16, 0, SQL_SEARCHABLE, "timestamp", "{ts '", "'}"},
        {SQL_WLONGVARCHAR, unbounded, unbounded, unbounded, unbounded, 0, SQL_PRED_CHAR, "text",
         "'", "'"},
    };
    // The pointer is not tested, so each SQL type that bq_map_type can yield needs a row above.
    // The rows carry ODBC 3 codes, hence the conversion.
    return *find_row(shapes, odbc3_type(mapped.sql_type));
}

}  // namespace

// The result holds views and owns no text, so what they refer to must outlive it.
bq_schema_field read_schema_field(const json_t* field) {
    return {extract_json_string(field, "name").value_or(""),
            extract_json_string(field, "type").value_or(""),
            extract_json_string(field, "mode").value_or("NULLABLE")};
}

bq_mapped_type bq_map_type(bq_connection& connection, const bq_schema_field& field) {
    const bq_settings& settings = connection.settings;
    // An array of any type is read as its JSON text, as a record is.
    const std::string_view name = field.mode == "REPEATED" ? "RECORD" : field.type;
    const auto row = std::ranges::find_if(type_mappings, [&](const type_mapping& mapping) {
        return mapping.id == name && (!mapping.only_with || settings.*mapping.only_with);
    });

    bq_mapped_type mapped{SQL_WVARCHAR, string_size};
    if (row != std::end(type_mappings)) mapped = row->mapped;
    // BYTES and the types without a row still carry the placeholder here. It has to go before
    // shape_of computes with it, or the sizes come out negative.
    if (mapped.size == string_size) mapped.size = string_length(settings);
    // The table speaks ODBC 3. For an ODBC 2 environment a DATE changes from SQL_TYPE_DATE to
    // SQL_DATE.
    if (const SQLSMALLINT code = datetime_code(mapped.sql_type)) {
        mapped.sql_type = datetime_type(code, extract_environment(connection).odbc_version);
    }
    return mapped;
}

SQLLEN string_length(const bq_settings& settings) {
    return settings.max_string_len > 0 ? settings.max_string_len : default_char_length;
}

bq_field describe_field(bq_connection& connection, const bq_schema_field& field,
                        std::string_view table_name) {
    const bq_mapped_type mapped = bq_map_type(connection, field);
    const SQLSMALLINT code = datetime_code(mapped.sql_type);
    const column_shape shape = shape_of(mapped);

    bq_field record;
    record.name = field.name;
    record.table_name = table_name;
    record.local_type_name = field.type;
    // Any mode other than NULLABLE, REPEATED included, is reported as taking no nulls.
    record.nullable = field.mode == "NULLABLE" ? SQL_NULLABLE : SQL_NO_NULLS;
    record.mapped_type = record.concise_type = mapped.sql_type;
    // A date or time type is split into SQL_DATETIME and a subcode; any other type repeats the
    // concise type and has subcode 0.
    record.type = code ? SQL_DATETIME : mapped.sql_type;
    record.datetime_interval_code = code;
    record.scale = mapped.scale;
    record.display_size = shape.display_size;
    record.precision = shape.precision;
    record.length = shape.length;
    record.octet_length = shape.octet_length;
    record.num_prec_radix = shape.radix;
    record.searchable = shape.searchable;
    record.type_name = shape.type_name;
    record.literal_prefix = shape.prefix;
    record.literal_suffix = shape.suffix;
    // The test of `code` leaves out a repeated TIMESTAMP, which keeps that type name but is mapped
    // to long text. The precision becomes 6 with hp_timestamp on and 0 without it.
    if (code && field.type == "TIMESTAMP") {
        record.precision = record.datetime_interval_precision = mapped.scale;
    }
    return record;
}

bq_field setup_descriptor_fields(bq_statement& statement, std::size_t index,
                                 const bq_schema_field& field, std::string_view table_name) {
    log_msg(statement, trace::detail, "setup_descriptor_fields: %d, '%s', '%s', '%s' ", index,
            field.name, field.type, field.mode);
    return describe_field(statement.connection, field, table_name);
}

SQLLEN column_size(const bq_field& record) {
    switch (record.concise_type) {
        case SQL_BIGINT: return 19;  // The display size has room for the sign as well.
        case SQL_INTEGER: return 10;
        case SQL_SMALLINT: return 5;
        case SQL_DOUBLE: return 15;
        default: {
            // Precision leaves out what is only notation: a NUMERIC of 38 digits and scale 9 gives
            // 38, not the 40 characters shown, and bytes are not counted twice for their
            // hexadecimal digits.
            const bool by_precision =
                is_binary_type(record.concise_type) || is_decimal_type(record.concise_type);
            return by_precision ? record.precision : record.display_size;
        }
    }
}

void keep_microseconds(bq_field& record) {
    // Both tests are needed: DATETIME can share the concise type, and a repeated TIMESTAMP shares
    // the type name.
    if (!datetime_code(record.concise_type) || !equals_nocase(record.local_type_name, "TIMESTAMP"))
        return;
    // 26 characters are 10 for the date, 1 between, 8 for the time, 1 for the point and 6 for the
    // fraction.
    record.display_size = record.length = precise_timestamp.size;
    record.precision = record.datetime_interval_precision = record.scale = precise_timestamp.scale;
}

}  // namespace twbq
