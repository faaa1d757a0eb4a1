#pragma once

#include "query/parameters/bq_value.h"
#include "runtime/bq_stmt.h"

namespace twbq {

/// A parameter's data, not NULL, as it stands in the application's buffer or was collected.
struct param_data {
    bq_statement& statement;
    int number;  ///< From 1.
    SQLSMALLINT c_type;
    std::string_view bytes;
    SQLLEN scale;
};

// Each converter gives the JSON value to send, always as the text that the service reads, or
// null after posting why there is none.

/// Any integer but 0 is true.
json_ptr get_boolean_from_param(const param_data& data);
/// Only 0, 1 and the words "true" and "false" are bits.
json_ptr get_bit_from_param(const param_data& data);
json_ptr get_integer_from_param(const param_data& data);
json_ptr get_double_from_param(const param_data& data);
json_ptr get_char_from_param(const param_data& data);
/// For a STRING: as get_char_from_param, but a floating-point number in the text of a result.
json_ptr get_string_from_param(const param_data& data);
json_ptr get_binary_from_param(const param_data& data);
json_ptr get_date_from_param(const param_data& data);
json_ptr get_time_from_param(const param_data& data);
json_ptr get_datetime_from_param(const param_data& data);

/// Unlike the three above, applies the zone offset of a text.
json_ptr get_timestamp_from_param(const param_data& data);

}  // namespace twbq
