#pragma once

#include "odbc/text_io.h"
#include "runtime/bq_type_rules.h"

namespace twbq {

/// The outputs that SQLDescribeCol and SQLDescribeParam share.
struct type_description {
    SQLSMALLINT* type;
    SQLULEN* size;
    SQLSMALLINT* digits;
    SQLSMALLINT* nullable;
};

/// The size of a type that has no fixed one.
inline SQLLEN declared_size(const bq_field& record) {
    const bool by_precision =
        is_binary_type(record.concise_type) || is_decimal_type(record.concise_type);
    return by_precision ? record.precision : record.display_size;
}

inline void write_description(const type_description& out, const bq_field& record, SQLLEN size) {
    set_output(out.type, saturate<SQLSMALLINT>(record.concise_type));
    set_output(out.size, static_cast<SQLULEN>(size));
    set_output(out.digits, saturate<SQLSMALLINT>(record.scale));
    set_output(out.nullable, saturate<SQLSMALLINT>(record.nullable));
}

}  // namespace twbq
