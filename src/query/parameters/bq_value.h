#pragma once

#include <variant>

#include "runtime/bq_str.h"

namespace twbq {

struct text_value {
    bq_string text;
};

struct binary_value {
    std::string_view bytes;
};

/// A parameter's value, whatever C type it came in.
using bq_value =
    std::variant<std::int64_t, std::uint64_t, float, double, SQL_NUMERIC_STRUCT, text_value,
                 binary_value, SQL_DATE_STRUCT, SQL_TIME_STRUCT, SQL_TIMESTAMP_STRUCT, SQLGUID>;

/// The C type to read a record's buffer as, or 0 when there is none. A record copied from an
/// implementation descriptor has an SQL type in its place.
SQLSMALLINT readable_c_type(SQLLEN concise_type);

/// The value in `bytes`, which has the size of `c_type` if that has one; nothing for text that is
/// not well formed.
std::optional<bq_value> read_value(SQLSMALLINT c_type, std::string_view bytes);

/// The value as text, dates and times in ISO form. A timestamp shows the fraction it has, and a
/// zero one for a `scale` other than 0; binary data is taken as it is.
std::string value_text(const bq_value& value, SQLLEN scale);

}  // namespace twbq
