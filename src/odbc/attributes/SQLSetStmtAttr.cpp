/*
 * Sets statement attributes, either in the statement or in the header of a descriptor it uses.
 * store_attribute does this for both the ODBC 3 calls and the option call; an empty result means
 * it stored nothing, and each caller decides what that means. The ODBC 3 path then handles
 * replacing the application descriptors. Changing a rowset size or the row descriptor's array size
 * on a prepared statement marks it to be prepared again.
 */
#include "odbc/attributes/attribute_tables.h"
#include "odbc/descriptors/changes.h"
#include "odbc/descriptors/fields.h"
#include "odbc/frame.h"

namespace twbq {
namespace {

// The two numbers are separate settings: SQL_ROWSET_SIZE lives in the statement,
// SQL_ATTR_ROW_ARRAY_SIZE in the header of the row descriptor.
bool is_rowset_size(SQLINTEGER id) {
    return id == SQL_ROWSET_SIZE || id == SQL_ATTR_ROW_ARRAY_SIZE;
}

/// Stores a value held as a number, or keeps the one in force (SQL_SUCCESS_WITH_INFO); nothing
/// for an attribute that is not such a number.
std::optional<SQLRETURN> store_attribute(bq_statement& statement, SQLINTEGER id, SQLULEN value) {
    // A rowset has at least one row, so 0 is stored as 1.
    if (is_rowset_size(id) && value == 0) value = 1;
    if (const auto* row = find_row(descriptor_attributes, id)) {
        bq_descriptor& descriptor = descriptor_in(statement, row->slot);
        // An application descriptor may be another statement's as well, whose call reads it.
        std::optional<descriptor_hold> hold;
        // The hold is declared outside the condition so that it lasts until the header field is
        // written. Implementation descriptors belong to this statement and need none.
        if (descriptor.role == descriptor_role::application &&
            !hold.emplace(statement, std::initializer_list<bq_descriptor*>{&descriptor}))
            return SQL_ERROR;
        if (!set_header_field(descriptor.header, row->field, value)) return std::nullopt;
        return SQL_SUCCESS;
    }
    const auto* row = find_row(statement_attributes, id);
    if (!row) return std::nullopt;
    const SQLRETURN result = check_cursor_value(statement, id, value);
    if (result == SQL_SUCCESS) statement.attributes.*row->field = value;
    return result;
}

// Puts an application descriptor in the slot. A null handle brings back the statement's own
// implicit descriptor.
SQLRETURN use_descriptor(bq_statement& statement, bq_descriptor*& slot, bq_descriptor& own,
                         SQLHDESC handle) {
    bq_descriptor* const chosen = handle ? handle_as<bq_descriptor>(handle) : &own;
    // An implicit descriptor serves only the statement it was made for, so another statement's is
    // refused.
    if (chosen && chosen->implicit && chosen != &own) {
        return fail(statement, sqlstate::implicit_descriptor);
    }
    // An explicit descriptor may be shared between statements, but only under the same parent.
    if (!chosen || chosen->parent != statement.parent)
        return fail(statement, sqlstate::invalid_value);
    const std::lock_guard lock(statement.connection.list_mutex);
    // The explicit descriptor being replaced loses its link to the statement. An implicit one
    // keeps it, since it stays part of its statement and can be put back later.
    if (!slot->implicit) slot->statement = nullptr;
    slot = chosen;
    chosen->statement = &statement;
    return SQL_SUCCESS;
}

SQLRETURN set_attribute(const char* name, SQLHSTMT handle, SQLINTEGER id, SQLPOINTER value,
                        SQLINTEGER length) {
    return frame<bq_statement>(name, handle, [&](bq_statement& statement) -> SQLRETURN {
        log_msg(statement, trace::entry,
                "%s: statement_handle=%p, attribute=%d, value=%p, string_length=%d", name, handle,
                id, value, length);
        const auto sizes = [&] {
            return std::pair(statement.attributes.rowset_size, statement.ard->header.array_size);
        };
        // The sizes must be copied before the store, or there would be nothing to compare with
        // afterwards.
        const auto before = sizes();
        if (const auto stored = store_attribute(statement, id, reinterpret_cast<SQLULEN>(value))) {
            // Going from 1 to 100 rows on a prepared statement sets the flag; storing 100 again
            // does not. A flag that is already set stays set.
            statement.re_prepare |= statement.prepared && sizes() != before;
            return *stored;
        }
        switch (id) {
            case SQL_ATTR_ROW_NUMBER: return SQL_SUCCESS;
            case SQL_ATTR_APP_ROW_DESC:
                return use_descriptor(statement, statement.ard, statement.implicit_ard, value);
            case SQL_ATTR_APP_PARAM_DESC:
                return use_descriptor(statement, statement.apd, statement.implicit_apd, value);
            case SQL_ATTR_IMP_ROW_DESC:
            // The implementation descriptors are members of the statement and cannot be exchanged.
            case SQL_ATTR_IMP_PARAM_DESC: return fail(statement, sqlstate::implicit_descriptor);
            default:
                return refuse(statement, sqlstate::invalid_attribute, "%s: unexpected attribute %d",
                              name, id);
        }
    });
}

}  // namespace

extern "C" SQLRETURN SQLSetStmtAttr(SQLHSTMT handle, SQLINTEGER id, SQLPOINTER value,
                                    SQLINTEGER length) {
    // The narrow and wide calls are alike because no attribute handled here is text.
    return set_attribute(__func__, handle, id, value, length);
}

extern "C" SQLRETURN SQLSetStmtAttrW(SQLHSTMT handle, SQLINTEGER id, SQLPOINTER value,
                                     SQLINTEGER length) {
    return set_attribute(__func__, handle, id, value, length);
}

extern "C" SQLRETURN SQLSetStmtOption(SQLHSTMT handle, SQLUSMALLINT option, SQLULEN value) {
    return frame<bq_statement>(__func__, handle, [&](bq_statement& statement) -> SQLRETURN {
        log_msg(statement, trace::entry,
                "SQLSetStmtOption: statement_handle=%p, option=%d, value=%p", handle, option,
                value);
        if (option > SQL_ROW_NUMBER) {
            return refuse(statement, sqlstate::odbc2_invalid_option,
                          "SQLSetStmtOption: unexpected Option %d", option);
        }
        // SQL_GET_BOOKMARK and SQL_ROW_NUMBER lie within the range but have no place to be stored,
        // so setting them succeeds without effect.
        return store_attribute(statement, option, value).value_or(SQL_SUCCESS);
    });
}

extern "C" SQLRETURN SQLSetScrollOptions(SQLHSTMT handle, SQLUSMALLINT concurrency, SQLLEN keyset,
                                         SQLUSMALLINT rowset) {
    return frame<bq_statement>(__func__, handle, [&](bq_statement& statement) -> SQLRETURN {
        log_msg(statement, trace::entry,
                "SQLSetScrollOptions: statement_handle=%p, fConcurrency=%d, crowKeyset=%d, "
                "crowRowset=%d",
                handle, concurrency, keyset, rowset);
        if (concurrency < SQL_CONCUR_READ_ONLY || concurrency > SQL_CONCUR_VALUES) {
            return refuse(statement, sqlstate::odbc2_invalid_concurrency,
                          "unknown concurrency value");
        }
        // Any value other than one of the SQL_SCROLL_ types is a keyset size.
        const bool names_type = keyset >= SQL_SCROLL_STATIC && keyset <= SQL_SCROLL_FORWARD_ONLY;
        // A keyset must hold at least one rowset: a keyset of 10 with 20 rows fails here, while 20
        // with 10 rows passes and is then refused below as a cursor the driver does not offer.
        if (!names_type && rowset > keyset) return fail(statement, sqlstate::odbc2_invalid_row);
        if (concurrency != SQL_CONCUR_READ_ONLY || keyset != SQL_SCROLL_FORWARD_ONLY) {
            return fail(statement, sqlstate::odbc2_not_capable);
        }
        statement.attributes.rowset_size = rowset;
        return SQL_SUCCESS;
    });
}

extern "C" SQLRETURN SQLParamOptions(SQLHSTMT handle, SQLULEN sets, SQLULEN* processed) {
    return frame<bq_statement>(__func__, handle, [&](bq_statement& statement) {
        log_msg(statement, trace::entry, "SQLParamOptions: statement_handle=%p, crow=%d, pirow=%p",
                handle, sets, processed);
        // These are the two fields that SQL_ATTR_PARAMSET_SIZE and SQL_ATTR_PARAMS_PROCESSED_PTR
        // set, one in each parameter descriptor.
        statement.apd->header.array_size = sets;
        statement.ipd.header.rows_processed_ptr = processed;
        return SQL_SUCCESS;
    });
}

}  // namespace twbq
