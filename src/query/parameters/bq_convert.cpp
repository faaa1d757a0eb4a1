/*
 * Converts the bytes of one bound parameter to the JSON string sent for it, with one entry point
 * per target type. Most paths read the bytes by their C type into a bq_value, bring that to a
 * number, a bit or a date and time, check its range, and format it. A failure travels up as an
 * empty optional and leaves the entry points as a null pointer; the diagnostic goes to the
 * statement with the parameter's number, so callers need only test for null.
 */
#include "query/parameters/bq_convert.h"

#include <cmath>

#include "query/bq_buffers.h"
#include "query/bq_numeric.h"
#include "query/parameters/bq_date_text.h"
#include "runtime/bq_err.h"
#include "service/bq_base64.h"

namespace twbq {
namespace {

// Returns nullopt, which converts to any optional, so that a conversion of any result type can
// log, post and fail in one return statement.
std::nullopt_t reject(const param_data& data, const error_description& state) {
    log_msg(data.statement, trace::error, "parameter %d: %s", data.number, state.message);
    post_c_error_ext(data.statement, state, data.number);
    return std::nullopt;
}

std::optional<bq_value> value_of(const param_data& data) {
    auto value = read_value(data.c_type, data.bytes);
    if (!value) return reject(data, sqlstate::invalid_character);
    return value;
}

/// Like `value_of`, but binary data is the image of a `T`.
template <class T, class Held = T>
std::optional<bq_value> value_or_image(const param_data& data) {
    if (data.c_type != SQL_C_BINARY) return value_of(data);
    // The size must match exactly: to_int32 takes an image of 4 bytes and refuses 3 or 8. `Held`
    // is the type the value is kept in, such as 64 bits for a 32-bit image.
    if (data.bytes.size() != sizeof(T)) return reject(data, sqlstate::out_of_range);
    return Held{load<T>(data.bytes.data())};
}

/// A length often counts the terminator in; a number or a date ends there.
std::optional<std::string_view> text_in(const bq_value& value) {
    const auto* text = std::get_if<text_value>(&value);
    if (!text) return std::nullopt;
    return split_once(text->text, '\0').first;
}

/// The value of any kind of number.
std::optional<double> real_in(const bq_value& value) {
    // Text, dates and other kinds give no value, which lets callers try text_in next. A 64-bit
    // integer above 2^53 may be rounded here; that cannot mislead to_int32, whose range ends far
    // below.
    const auto as_real = [](const auto& held) -> std::optional<double> {
        using Held = std::decay_t<decltype(held)>;
        if constexpr (std::is_arithmetic_v<Held>) return static_cast<double>(held);
        if constexpr (std::is_same_v<Held, SQL_NUMERIC_STRUCT>) return numeric_to_double(held);
        return std::nullopt;
    };
    return std::visit(as_real, value);
}

constexpr std::string_view bool_text(bool value) {
    return value ? "true" : "false";
}

std::optional<std::int32_t> to_int32(const param_data& data) {
    auto value = value_or_image<std::int32_t, std::int64_t>(data);
    if (!value) return std::nullopt;
    // A double would round a long fraction up, so a decimal goes by its digits.
    if (const auto* numeric = std::get_if<SQL_NUMERIC_STRUCT>(&*value)) {
        // As a double, 1.99999999999999999999 is exactly 2, and the parameter would go out as 2.
        value = text_value{numeric_to_string(*numeric)};
    }
    std::optional<double> real = real_in(*value);
    if (const auto text = text_in(*value)) {
        if (const auto number = scan_decimal(*text)) {
            const auto whole = to_integer(*number);
            // A whole part that to_integer cannot hold becomes infinity, so that the range check
            // below refuses it as out of range rather than as bad text.
            real = whole ? static_cast<double>(whole->value) : HUGE_VAL;
        } else if (double special = 0; read_real(*text, special) == number_status::ok) {
            real = special;
        }
    }
    if (!real) return reject(data, sqlstate::invalid_character);
    using limits = std::numeric_limits<std::int32_t>;
    // The check has to precede the cast, which is undefined for a double that does not fit. NaN
    // fails both comparisons and is refused too. The cast drops the fraction: 2.9 gives 2 and -2.9
    // gives -2, while a double of 2147483647.5 is already over the limit.
    if (*real >= limits::min() && *real <= limits::max()) return static_cast<std::int32_t>(*real);
    log_msg(data.statement, trace::error, "Value out of range for a signed int");
    post_c_error_ext(data.statement, sqlstate::out_of_range, data.number);
    return std::nullopt;
}

std::optional<double> to_double(const param_data& data) {
    const auto value = value_or_image<double>(data);
    if (!value) return std::nullopt;
    if (const auto real = real_in(*value)) return real;
    const auto text = text_in(*value);
    // Neither a number nor text, such as a date: the C type itself cannot be converted.
    if (!text) return reject(data, sqlstate::restricted_type);
    double real = 0;
    const number_status status = read_real(*text, real);
    if (status == number_status::ok) return real;
    return reject(data, status == number_status::out_of_range ? sqlstate::out_of_range
                                                              : sqlstate::invalid_character);
}

/// ODBC reads a bit from a number only when it is 0 or 1; the service's BOOL reads only its words.
std::optional<bool> to_bit(const param_data& data) {
    param_data as_text = data;
    // Binary data is read as characters here, not as a number's image: the single byte 0x31 is the
    // text "1".
    if (data.c_type == SQL_C_BINARY) as_text.c_type = SQL_C_CHAR;
    const auto value = value_of(as_text);
    if (!value) return std::nullopt;
    std::optional<double> real = real_in(*value);
    if (const auto text = text_in(*value)) {
        const std::string_view word = trim(*text);
        if (equals_nocase(word, "true") || equals_nocase(word, "false")) {
            return equals_nocase(word, "true");
        }
        const auto number = scan_decimal(word);
        double parsed = 0;
        // The whole word must be a decimal number. Anything left over after the digits is refused
        // before read_real sees it.
        if (!number || !number->rest.empty()) return reject(data, sqlstate::invalid_character);
        if (read_real(word, parsed) != number_status::ok) {
            return reject(data, sqlstate::out_of_range);
        }
        real = parsed;
    }
    if (!real) return reject(data, sqlstate::restricted_type);
    if (*real == 0 || *real == 1) return *real == 1;
    // 0.5 and 1.5 count as truncated; 2, -1 and NaN are out of range.
    return reject(data,
                  *real > 0 && *real < 2 ? sqlstate::right_truncated : sqlstate::out_of_range);
}

std::optional<std::string> from_hex(const param_data& data) {
    std::string_view text = split_once(data.bytes, '\0').first;
    if (text.size() > 2 && !take(text, "0x")) take(text, "0X");
    std::string bytes;
    for (; !text.empty(); text.remove_prefix(2)) {
        // Two digits make one byte, so an odd count fails at the last, lone digit: "0x1F2" gives
        // 1F and then stops at "2". This check also ensures that remove_prefix never takes more
        // than is left.
        const auto byte = text.size() >= 2 ? whole_number(text.substr(0, 2), 16) : std::nullopt;
        if (!byte) return reject(data, sqlstate::invalid_character);
        bytes += static_cast<char>(*byte);
    }
    return bytes;
}

enum class zone_offset { dropped, applied };

/// A DATE needs a date and a TIME a time of day; a DATETIME or a TIMESTAMP takes either alone.
bool covers(const date_time_form& form, bool has_date, bool has_time) {
    return (form.time || has_date) && (form.date || has_time);
}

std::optional<bq_date_time> parse_date_time(const param_data& data, std::string_view text,
                                            const date_time_form& form, zone_offset zone) {
    using namespace std::chrono;
    const auto parsed = timestamp_from_string(data.statement, text, data.number);
    if (!parsed) return std::nullopt;
    if (!covers(form, parsed->kind != date_kind::time, parsed->kind != date_kind::date)) {
        return reject(data, sqlstate::invalid_character);
    }
    const bq_date_time& local = parsed->value;
    // A time alone gets today's local date and returns before any offset is considered.
    if (parsed->kind == date_kind::time) return on_local_today(local);
    if (zone == zone_offset::dropped || parsed->zone_offset == 0min) return local;

    // Shifting would turn a day that does not exist into one that does.
    const auto day = valid_day(local);
    if (!day || !has_valid_time(local) || abs(parsed->zone_offset) >= 24h) {
        return reject(data, sqlstate::out_of_range);
    }
    // UTC is local time minus the offset: 2024-01-01 01:30 at +02:00 becomes 2023-12-31 23:30, so
    // the date can change as well.
    bq_date_time utc =
        utc_date_time(*day + hours(local.hour) + minutes(local.minute) - parsed->zone_offset);
    // The sum above holds only hours and minutes, so the seconds and fraction are carried over
    // from the local time.
    utc.second = local.second;
    utc.fraction = local.fraction;
    return utc;
}

std::optional<bq_date_time> to_date_time(const param_data& data, const date_time_form& form,
                                         zone_offset zone) {
    // Settled from the C type before the bytes are read: a time cannot fill a DATE, nor a date a
    // TIME.
    if (!covers(form, data.c_type != SQL_C_TIME, data.c_type != SQL_C_DATE)) {
        return reject(data, sqlstate::restricted_type);
    }
    const auto value = value_or_image<SQL_TIMESTAMP_STRUCT>(data);
    if (!value) return std::nullopt;
    // The structures carry no offset, so `zone` matters only for text.
    if (const auto* stamp = std::get_if<SQL_TIMESTAMP_STRUCT>(&*value)) return date_time_of(*stamp);
    if (const auto* date = std::get_if<SQL_DATE_STRUCT>(&*value)) return date_time_of(*date);
    if (const auto* time = std::get_if<SQL_TIME_STRUCT>(&*value))
        return on_local_today(date_time_of(*time));
    const auto text = text_in(*value);
    if (!text) return reject(data, sqlstate::restricted_type);
    return parse_date_time(data, *text, form, zone);
}

json_ptr dated(const param_data& data, date_time_form form,
               zone_offset zone = zone_offset::dropped) {
    const auto value = to_date_time(data, form, zone);
    if (!value) return nullptr;
    // `form` is the function's own copy, so this change stays with the one value.
    if (value->fraction != 0) form.fraction_digits = 6;
    char buffer[date_time_room];
    return make_json_string(format_date_time(buffer, *value, form));
}

}  // namespace

json_ptr get_boolean_from_param(const param_data& data) {
    // Any nonzero integer is true: 5 gives "true" here, while get_bit_from_param refuses it.
    const auto value = to_int32(data);
    return value ? make_json_string(bool_text(*value != 0)) : nullptr;
}

json_ptr get_bit_from_param(const param_data& data) {
    const auto value = to_bit(data);
    return value ? make_json_string(bool_text(*value)) : nullptr;
}

json_ptr get_integer_from_param(const param_data& data) {
    const auto value = to_int32(data);
    return value ? make_json_string(std::to_string(*value)) : nullptr;
}

json_ptr get_double_from_param(const param_data& data) {
    const auto value = to_double(data);
    return value ? make_json_string(shortest_text(*value)) : nullptr;
}

json_ptr get_char_from_param(const param_data& data) {
    param_data as_text = data;
    if (data.c_type == SQL_C_BINARY) as_text.c_type = SQL_C_CHAR;
    const auto value = value_of(as_text);
    return value ? make_json_string(value_text(*value, data.scale)) : nullptr;
}

json_ptr get_string_from_param(const param_data& data) {
    // A floating-point number goes as the text that a FLOAT64 column gives.
    char buffer[real_text_room];
    const char* bytes = data.bytes.data();
    if (data.c_type == SQL_C_DOUBLE)
        return make_json_string(real_text(buffer, load<double>(bytes)));
    if (data.c_type == SQL_C_FLOAT) return make_json_string(real_text(buffer, load<float>(bytes)));
    return get_char_from_param(data);
}

json_ptr get_binary_from_param(const param_data& data) {
    // Only character data is read as hexadecimal; other C types send their bytes as they lie in
    // memory. The text "0x4142" becomes the bytes 41 42, sent as "QUI=".
    if (data.c_type != SQL_C_CHAR) return make_json_string(bq_base64_enc(data.bytes));
    const auto bytes = from_hex(data);
    return bytes ? make_json_string(bq_base64_enc(*bytes)) : nullptr;
}

json_ptr get_date_from_param(const param_data& data) {
    return dated(data, {.time = false});
}

json_ptr get_time_from_param(const param_data& data) {
    return dated(data, {.date = false});
}

json_ptr get_datetime_from_param(const param_data& data) {
    // An offset in the text is dropped: 10:00 at +02:00 stays 10:00.
    return dated(data, {.separator = "T"});
}

json_ptr get_timestamp_from_param(const param_data& data) {
    // A TIMESTAMP is a point in time, so the offset counts: 10:00 at +02:00 goes as 08:00.
    return dated(data, {.separator = "T"}, zone_offset::applied);
}

}  // namespace twbq
