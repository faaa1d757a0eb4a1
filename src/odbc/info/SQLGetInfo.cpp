#include "odbc/frame.h"
#include "odbc/info/info_table.h"

namespace twbq {
namespace {

/// "#$" and the letters of Latin-1, which the ANSI form gives as one byte each.
SQLRETURN write_special_characters(const out_buffer& out) {
    std::string text = "#$";
    for (char32_t letter = U'À'; letter <= U'ÿ'; ++letter) {
        if (letter == U'×' || letter == U'÷') continue;
        if (out.wide) {
            text += bq_wchar_to_utf8(letter).view();
        } else {
            text += static_cast<char>(letter);
        }
    }
    return out.wide ? write_text(out, text) : write_bytes(out, text);
}

/// Nothing for a type that the driver does not know.
std::optional<SQLRETURN> write_info(bq_connection& connection, SQLUSMALLINT type,
                                    const out_buffer& out) {
    const bq_settings& settings = connection.settings;
    switch (type) {
        case SQL_DATA_SOURCE_NAME: return write_optional_text(out, settings.dsn);
        case SQL_DATABASE_NAME: return write_optional_text(out, settings.project_id);
        case SQL_COLUMN_ALIAS: return write_text(out, settings.legacy_sql ? "N" : "Y");
        case SQL_SPECIAL_CHARACTERS: return write_special_characters(out);
        case SQL_TXN_CAPABLE:
            return write_answer(out, SQLSMALLINT(out.wide ? SQL_TC_DML : SQL_TC_NONE));
        case SQL_TXN_ISOLATION_OPTION:
            return write_answer(out, SQLINTEGER(out.wide ? SQL_TXN_READ_COMMITTED : 0));
        default:
            if (const auto value = constant_info(type)) return write_answer(out, *value);
            return std::nullopt;
    }
}

SQLRETURN get_info(const char* name, SQLHDBC handle, SQLUSMALLINT type, const out_buffer& out) {
    return frame<bq_connection>(name, handle, [&](bq_connection& connection) {
        log_msg(connection, trace::entry,
                "%s: connection_handle=%p, info_type=%d, info_value=%p, buffer_length=%d, "
                "string_length=%p",
                name, handle, type, out.data, out.capacity, out.length_pointer());
        if (const auto written = write_info(connection, type, out))
            return report_write(connection, *written);
        return refuse(connection, sqlstate::not_implemented, "%s: unexpected info_type %d", name,
                      type);
    });
}

}  // namespace

extern "C" SQLRETURN SQLGetInfo(SQLHDBC handle, SQLUSMALLINT type, SQLPOINTER value,
                                SQLSMALLINT capacity, SQLSMALLINT* length) {
    return get_info(__func__, handle, type, bytes_of<SQLCHAR>(value, capacity, length));
}

extern "C" SQLRETURN SQLGetInfoW(SQLHDBC handle, SQLUSMALLINT type, SQLPOINTER value,
                                 SQLSMALLINT capacity, SQLSMALLINT* length) {
    return get_info(__func__, handle, type, bytes_of<SQLWCHAR>(value, capacity, length));
}

}  // namespace twbq
