#pragma once

#include "odbc/text_io.h"
#include "runtime/bq_desc.h"

namespace twbq {

/// The C type that ODBC gives a field; `length` also stands for a pointer.
enum class field_type { small, integer, length, text };

using field_value = std::variant<SQLLEN, std::string_view>;

answer as_answer(const field_value& value, field_type type);

struct record_field {
    SQLSMALLINT id;
    field_type type;
    field_value (*read)(const bq_field&);
    bool is_column_attribute = true;
};

const record_field* find_record_field(int id);

/// The header fields that an application can set; nothing, or false, for any other identifier.
std::optional<SQLULEN> get_header_field(const bq_descriptor_header& header, int id);
bool set_header_field(bq_descriptor_header& header, int id, SQLULEN value);

}  // namespace twbq
