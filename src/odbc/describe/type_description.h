/*
 * Bundles the output pointers of the describe functions and fills them from one descriptor record.
 */
#pragma once

#include "odbc/text_io.h"
#include "runtime/bq_type_map.h"

namespace twbq {

/// The outputs that SQLDescribeCol and SQLDescribeParam share.
struct type_description {
    SQLSMALLINT* type;
    SQLULEN* size;
    SQLSMALLINT* digits;
    SQLSMALLINT* nullable;
};

// The caller works out the size; values too large for a small integer are capped, so 40000 becomes
// 32767.
inline void write_description(const type_description& out, const bq_field& record, SQLLEN size) {
    set_output(out.type, saturate<SQLSMALLINT>(record.concise_type));
    set_output(out.size, static_cast<SQLULEN>(size));
    set_output(out.digits, saturate<SQLSMALLINT>(record.scale));
    set_output(out.nullable, saturate<SQLSMALLINT>(record.nullable));
}

}  // namespace twbq
