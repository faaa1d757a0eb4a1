/*
 * Reads statement attributes, each of which is a number or a pointer held as one. value_of looks
 * in the descriptors in use, then in the statement's own fields, then among the few computed
 * values. The ODBC 3 calls refuse what it does not find, while the option call limits the range
 * beforehand and then relies on a value being there.
 */
#include "odbc/attributes/attribute_tables.h"
#include "odbc/descriptors/fields.h"
#include "odbc/frame.h"

namespace twbq {
namespace {

/// Asked by some driver managers, and always 0.
constexpr SQLINTEGER unnamed_attribute = 10022;

// The descriptor table must be searched first, because SQL_BIND_TYPE and SQL_ATTR_ROW_BIND_TYPE
// are the same number and the descriptor in use holds the value in force.
std::optional<SQLULEN> value_of(bq_statement& statement, SQLINTEGER id) {
    if (const auto* row = find_row(descriptor_attributes, id)) {
        return get_header_field(descriptor_in(statement, row->slot).header, row->field);
    }
    if (const auto* row = find_row(statement_attributes, id))
        return statement.attributes.*row->field;
    switch (id) {
        case SQL_ATTR_APP_ROW_DESC: return as_number(statement.ard);
        case SQL_ATTR_APP_PARAM_DESC: return as_number(statement.apd);
        case SQL_ATTR_IMP_ROW_DESC: return as_number(&statement.ird);
        case SQL_ATTR_IMP_PARAM_DESC: return as_number(&statement.ipd);
        case SQL_ATTR_ROW_NUMBER: return statement.rowset.first_row;
        case unnamed_attribute: return 0;
        default: return std::nullopt;
    }
}

SQLRETURN get_attribute(const char* name, SQLHSTMT handle, SQLINTEGER id, const out_buffer& out) {
    return frame<bq_statement>(name, handle, [&](bq_statement& statement) {
        log_msg(
            statement, trace::entry,
            "%s: statement_handle=%p, attribute=%d, value=%p, buffer_length=%d, string_length=%p",
            name, handle, id, out.data, out.capacity, out.length_pointer());
        if (const auto value = value_of(statement, id)) {
            // For this version the answer is an SQLLEN whatever the attribute, so the caller's
            // variable must have that size.
            return write_answer(out, statement_answer(id, *value, api::odbc3));
        }
        return refuse(statement, sqlstate::invalid_attribute, "%s: unexpected attribute %d", name,
                      id);
    });
}

}  // namespace

extern "C" SQLRETURN SQLGetStmtAttr(SQLHSTMT handle, SQLINTEGER id, SQLPOINTER value,
                                    SQLINTEGER capacity, SQLINTEGER* length) {
    return get_attribute(__func__, handle, id, bytes_of<SQLCHAR>(value, capacity, length));
}

extern "C" SQLRETURN SQLGetStmtAttrW(SQLHSTMT handle, SQLINTEGER id, SQLPOINTER value,
                                     SQLINTEGER capacity, SQLINTEGER* length) {
    return get_attribute(__func__, handle, id, bytes_of<SQLWCHAR>(value, capacity, length));
}

extern "C" SQLRETURN SQLGetStmtOption(SQLHSTMT handle, SQLUSMALLINT option, SQLPOINTER value) {
    return frame<bq_statement>(__func__, handle, [&](bq_statement& statement) {
        log_msg(statement, trace::entry,
                "SQLGetStmtOption: connection_handle=%p, option=%d, value=%p", handle, option,
                value);
        // No table has a row for SQL_GET_BOOKMARK, so it has to leave before value_of is
        // dereferenced below.
        if (option == SQL_GET_BOOKMARK) return fail(statement, sqlstate::invalid_now);
        if (option > SQL_ROW_NUMBER) {
            return refuse(statement, sqlstate::odbc2_invalid_option,
                          "SQLGetStmtOption: unexpected option %d", option);
        }
        // The dereference holds because each option from 0 to SQL_ROW_NUMBER, other than the
        // bookmark refused above, has a table row or a case in value_of. Raising the limit or
        // removing a row breaks that.
        return write_answer(bytes_of<SQLCHAR, SQLINTEGER>(value, 0, nullptr),
                            statement_answer(option, *value_of(statement, option), api::odbc2));
    });
}

}  // namespace twbq
