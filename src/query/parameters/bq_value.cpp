/*
 * Turns the raw bytes of a parameter's buffer into a typed variant, and that variant into text.
 * read_value picks the alternative from the C type, and value_text visits it with text_writer,
 * which has one overload for each kind of value. A binary value stays a view of the caller's
 * bytes, so that buffer must outlive it.
 */
#include "query/parameters/bq_value.h"

#include "query/bq_buffers.h"
#include "query/bq_calendar.h"
#include "query/bq_numeric.h"
#include "runtime/bq_format.h"
#include "runtime/bq_type_rules.h"

namespace twbq {
namespace {

// Checks the text before it converts it, so to_utf8 gets well-formed input. It serves narrow text
// and the UTF-16 units from wide_units alike.
template <class Text>
std::optional<bq_value> read_text(const Text& text) {
    if (!is_well_formed(text)) return std::nullopt;
    return text_value{to_utf8(text)};
}

// Copies the bytes into real char16_t storage, because the buffer need not be aligned for it. The
// halved size drops an odd last byte: 5 bytes give 2 units.
std::u16string wide_units(std::string_view bytes) {
    std::u16string units(bytes.size() / 2, u'\0');
    bytes.copy(reinterpret_cast<char*>(units.data()), 2 * units.size());
    return units;
}

// The formatted view may lie in the local buffer, so it is copied into a string before that goes.
std::string dated(const bq_date_time& value, date_time_form form) {
    char buffer[date_time_room];
    return std::string(format_date_time(buffer, value, form));
}

struct text_writer {
    SQLLEN scale;

    std::string operator()(std::int64_t value) const { return std::to_string(value); }
    std::string operator()(std::uint64_t value) const { return std::to_string(value); }
    std::string operator()(float value) const { return shortest_text(value); }
    std::string operator()(double value) const { return shortest_text(value); }
    std::string operator()(const SQL_NUMERIC_STRUCT& value) const {
        return numeric_to_string(value);
    }
    std::string operator()(const text_value& value) const { return value.text; }
    std::string operator()(const binary_value& value) const { return std::string(value.bytes); }

    std::string operator()(const SQL_DATE_STRUCT& date) const {
        return dated(date_time_of(date), {.time = false});
    }

    std::string operator()(const SQL_TIME_STRUCT& time) const {
        return dated(date_time_of(time), {.date = false, .separator = "T"});
    }

    std::string operator()(const SQL_TIMESTAMP_STRUCT& stamp) const {
        // A stamp without a fraction ends in whole seconds for scale 0, but gets six zero digits
        // for scale 3.
        const bool shows_fraction = scale != 0 || stamp.fraction != 0;
        return dated(date_time_of(stamp), {true, true, "T", shows_fraction ? 6 : 0}) + 'Z';
    }

    std::string operator()(const SQLGUID& guid) const {
        const BYTE* tail = guid.Data4;
        return bq_wprintf("%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", guid.Data1,
                          guid.Data2, guid.Data3, tail[0], tail[1], tail[2], tail[3], tail[4],
                          tail[5], tail[6], tail[7]);
    }
};

}  // namespace

SQLSMALLINT readable_c_type(SQLLEN concise_type) {
    // read_value has no case for SQL_C_TINYINT and would take it for binary data, so it is read as
    // signed.
    if (concise_type == SQL_C_TINYINT) return SQL_C_STINYINT;
    return bq_sql_type_check(concise_type) ? bq_map_default(concise_type, false, 0) : 0;
}

// The fixed-size cases hand on just the pointer, so `bytes` must hold the full size of its type.
std::optional<bq_value> read_value(SQLSMALLINT c_type, std::string_view bytes) {
    const char* data = bytes.data();
    switch (c_type) {
        case SQL_C_CHAR: return read_text(bytes);
        case SQL_C_WCHAR: return read_text(wide_units(bytes));
        case SQL_C_BIT: return std::int64_t{*data != 0};
        case SQL_C_STINYINT: return std::int64_t{load<std::int8_t>(data)};
        case SQL_C_UTINYINT: return std::int64_t{load<std::uint8_t>(data)};
        case SQL_C_SSHORT: return std::int64_t{load<std::int16_t>(data)};
        case SQL_C_USHORT: return std::int64_t{load<std::uint16_t>(data)};
        case SQL_C_SLONG: return std::int64_t{load<std::int32_t>(data)};
        case SQL_C_ULONG: return std::int64_t{load<std::uint32_t>(data)};
        case SQL_C_SBIGINT: return load<std::int64_t>(data);
        // The narrower integers all fit in int64, even the 4294967295 of SQL_C_ULONG. This one can
        // exceed 9223372036854775807, so it keeps its unsigned alternative.
        case SQL_C_UBIGINT: return load<std::uint64_t>(data);
        case SQL_C_FLOAT: return load<float>(data);
        case SQL_C_DOUBLE: return load<double>(data);
        case SQL_C_NUMERIC: return load<SQL_NUMERIC_STRUCT>(data);
        case SQL_C_DATE: return load<SQL_DATE_STRUCT>(data);
        case SQL_C_TIME: return load<SQL_TIME_STRUCT>(data);
        case SQL_C_TIMESTAMP: return load<SQL_TIMESTAMP_STRUCT>(data);
        case SQL_C_GUID: return load<SQLGUID>(data);
        default: return binary_value{bytes};
    }
}

std::string value_text(const bq_value& value, SQLLEN scale) {
    return std::visit(text_writer{scale}, value);
}

}  // namespace twbq
