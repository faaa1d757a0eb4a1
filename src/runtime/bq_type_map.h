#pragma once

#include "runtime/bq_conn.h"

namespace twbq {

/// One field of a table's or a result's schema.
struct bq_schema_field {
    std::string_view name, type, mode;
};

/// Reads an element of a schema's "fields"; one without a mode is nullable.
bq_schema_field read_schema_field(const json_t* field);

struct bq_mapped_type {
    SQLSMALLINT sql_type;
    SQLLEN size = 0;  ///< The length of a type of variable length.
    SQLLEN precision = 0, scale = 0;
};

bq_mapped_type bq_map_type(bq_connection& connection, const bq_schema_field& field);

/// The size of text and bytes: "MaxStringLen", or the default length where it is not set.
SQLLEN string_length(const bq_settings& settings);

/// The record that describes `field` as a result column.
bq_field describe_field(bq_connection& connection, const bq_schema_field& field,
                        std::string_view table_name = {});

/// The same, for the statement's result column `index`, from 0, with a trace line.
bq_field setup_descriptor_fields(bq_statement& statement, std::size_t index,
                                 const bq_schema_field& field, std::string_view table_name = {});

/// The size of a result column or a parameter, in the digits of a number or the length of text
/// or bytes.
SQLLEN column_size(const bq_field& record);

/// Describes a TIMESTAMP with its microseconds, as a parameter always is: "HPTimestamp" only
/// decides how results are read.
void keep_microseconds(bq_field& record);

}  // namespace twbq
