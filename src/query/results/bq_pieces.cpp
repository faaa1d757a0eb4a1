/*
 * Copies a cell into the application's buffer, in pieces that later calls continue or, for numbers
 * and dates, in one go. Bytes, UTF-16 and decoded Base64 pass through put_piece, which works out
 * how much fits, adds the terminator and reports the length. The place reached stays in the cell's
 * read_progress between calls, so a caller may even change from bytes to UTF-16 midway. put_value
 * keeps no such place.
 */
#include "query/results/bq_pieces.h"

#include <algorithm>

#include "query/bq_calendar.h"
#include "query/bq_number.h"
#include "runtime/bq_table.h"
#include "service/bq_base64.h"

namespace twbq {
namespace {

/// Hands over `left` elements of `element_size` bytes, or as many as fit before a terminator of
/// `terminator_size`. `write` puts a count of them into the buffer, or finds the cell malformed.
template <class Write>
SQLRETURN put_piece(conversion& cell, std::size_t left, std::size_t element_size,
                    std::size_t terminator_size, Write write) {
    const auto room = static_cast<std::size_t>(cell.buffer_length);
    if (!cell.target.data || room == 0) {
        report_length(cell, left * element_size);
        // Asking for the length consumes nothing, so the column stays open while there is
        // something left to read.
        cell.stays_open = left > 0;
        return SQL_SUCCESS;
    }
    // One byte of room cannot hold a UTF-16 terminator. Nothing is written then, and the result is
    // a truncation even when nothing was left.
    const bool terminated = room >= terminator_size;
    // For hex digits, 7 bytes of room give (7 - 1) / 2 = 3 decoded bytes: 6 digits and the
    // terminator.
    const std::size_t count =
        terminated ? std::min(left, (room - terminator_size) / element_size) : 0;
    if (!write(count)) return column_error(cell, sqlstate::invalid_character);
    if (terminated) std::fill_n(cell.target.data + count * element_size, terminator_size, '\0');
    // `left` was taken before `write` moved the progress on, so the length includes the piece just
    // delivered.
    report_length(cell, left * element_size);
    if (terminated && count == left) return SQL_SUCCESS;
    cell.stays_open = cell.group == column_group::text || cell.group == column_group::binary;
    return column_warning(cell, sqlstate::truncated);
}

/// How many UTF-16 units the character that begins with this byte takes; 0 for a later byte.
constexpr std::size_t units_for(char byte) {
    // A byte from 0xF0 up leads a four-byte character, which UTF-16 writes as a surrogate pair: 1
    // + 1 units.
    return !is_continuation(byte) + (static_cast<unsigned char>(byte) >= 0xF0);
}

std::size_t count_units(std::string_view text) {
    std::size_t units = 0;
    for (const char byte : text) units += units_for(byte);
    return units;
}

void write_units(read_progress& progress, std::string_view value, char* out, std::size_t count) {
    std::size_t at = progress.piece_offset;
    for (char* const end = out + count * sizeof(char16_t); out != end; out += sizeof(char16_t)) {
        auto unit = static_cast<char16_t>(static_cast<unsigned char>(value[at]));
        if (unit < 0x80) {
            ++at;
        } else {
            const decoded_char next = bq_utf_to_wchar(value.substr(at));
            const auto encoded = bq_wchar_to_utf16(next.code);
            // U+1F600 is the pair D83D DE00. If the buffer ends after D83D, `inside_pair` stays
            // set and `at` stays on the character, so the next call decodes it again, writes DE00
            // and only then moves on by 4 bytes.
            unit = encoded.units[progress.inside_pair];
            progress.inside_pair = encoded.size == 2 && !progress.inside_pair;
            if (!progress.inside_pair) at += next.size;
        }
        // Copied as bytes because the application's buffer need not be aligned for char16_t.
        std::memcpy(out, &unit, sizeof unit);
    }
    progress.piece_offset = at;
    *progress.wide_left -= count;
}

/// `spread` turns the decoded bytes at the front of the buffer into what the application gets.
SQLRETURN put_base64(conversion& cell, std::size_t element_size, std::size_t terminator_size,
                     void (*spread)(char* buffer, std::size_t count)) {
    const auto size = calcDecodeLength(cell.text);
    if (!size) return column_error(cell, sqlstate::invalid_character);
    // For Base64 the offset counts decoded bytes, not characters of the cell.
    std::size_t& offset = cell.record.progress.piece_offset;
    return put_piece(cell, *size - offset, element_size, terminator_size, [&](std::size_t count) {
        if (!bq_base64_dec(cell.text, offset, {cell.target.data, count})) return false;
        if (spread) spread(cell.target.data, count);
        offset += count;
        return true;
    });
}

void spread_as_hex(char* buffer, std::size_t count) {
    constexpr std::string_view digits = "0123456789abcdef";
    // Runs from the back because the digits overwrite their own source: byte 1 goes to places 2
    // and 3 before byte 0 goes to 0 and 1. Forwards, byte 1 would be lost first.
    while (count-- > 0) {
        const char byte = buffer[count];
        buffer[2 * count] = digits[(byte >> 4) & 0xF];
        buffer[2 * count + 1] = digits[byte & 0xF];
    }
}

/// What is left of a value that `room` is too short for depends on its kind.
std::optional<std::string> fit_value(column_group kind, std::string_view shown, std::size_t room) {
    using enum column_group;
    if (is_one_of(kind, {date, time, timestamp})) return fit_date_time(shown, room);
    return fit_number(shown, room);
}

}  // namespace

std::string_view first_units(std::string_view text, std::size_t most_units) {
    // UTF-8 never takes fewer bytes than UTF-16 takes units, so a text this short needs no
    // counting.
    if (text.size() <= most_units) return text;
    std::size_t size = 0;
    for (std::size_t units = 0; size < text.size(); ++size) {
        units += units_for(text[size]);
        // Units are counted at the first byte of a character, so the cut falls just before one.
        // With room for 2 units, "a" and then U+1F600 make 1 + 2 = 3, and only "a" is kept.
        if (units > most_units) break;
    }
    return text.substr(0, size);
}

SQLRETURN put_bytes(conversion& cell, std::string_view value, terminator end) {
    read_progress& progress = cell.record.progress;
    value.remove_prefix(std::min(progress.piece_offset, value.size()));
    return put_piece(cell, value.size(), 1, end == terminator::zero, [&](std::size_t count) {
        progress.piece_offset += value.copy(cell.target.data, count);
        // The count of units left no longer matches the new offset, which may lie inside a
        // character. Clearing it makes put_wide count afresh.
        progress.wide_left.reset();
        progress.inside_pair = false;
        return true;
    });
}

SQLRETURN put_wide(conversion& cell, std::string_view value, std::size_t most_units) {
    read_progress& progress = cell.record.progress;
    // Counting walks the whole rest of the value, so it is done once and the result kept for the
    // pieces that follow.
    if (!progress.wide_left) {
        // Earlier pieces may have been read as bytes, and have ended anywhere.
        const std::string_view capped = first_units(value, most_units);
        std::string_view rest = capped.substr(std::min(progress.piece_offset, capped.size()));
        progress.piece_offset += take_while(rest, is_continuation).size();
        progress.wide_left = count_units(rest);
    }
    constexpr std::size_t unit = sizeof(char16_t);
    // write_units gets the uncapped value; the count in `wide_left` is what keeps it within
    // `most_units`.
    return put_piece(cell, *progress.wide_left, unit, unit, [&](std::size_t count) {
        write_units(progress, value, cell.target.data, count);
        return true;
    });
}

SQLRETURN put_value(conversion& cell, std::string_view text, std::size_t unit) {
    if (!cell.target.data || cell.buffer_length == 0) {
        report_length(cell, text.size() * unit);
        cell.stays_open = true;
        return SQL_SUCCESS;
    }
    // The terminator takes one character of the room.
    const std::size_t room = static_cast<std::size_t>(cell.buffer_length) / unit;
    std::optional<std::string> fitted;
    // Equal sizes do not fit either: 6 characters in a room of 6 leave no place for the
    // terminator, so the value is fitted to 5.
    if (text.size() >= room) {
        fitted = room > 0 ? fit_value(cell.group, text, room - 1) : std::nullopt;
        if (!fitted) return column_error(cell, sqlstate::out_of_range);
    }
    const std::string_view shown = fitted ? *fitted : text;
    char* out = cell.target.data;
    for (const char c : shown) {
        const auto wide = static_cast<char16_t>(c);
        out = std::ranges::copy_n(unit == 1 ? &c : reinterpret_cast<const char*>(&wide), unit, out)
                  .out;
    }
    std::fill_n(out, unit, '\0');
    // The length is that of the full text, even when a shorter form was written.
    report_length(cell, text.size() * unit);
    return fitted ? column_warning(cell, sqlstate::truncated) : SQL_SUCCESS;
}

SQLRETURN put_decoded(conversion& cell) {
    return put_base64(cell, 1, 0, nullptr);
}

SQLRETURN put_decoded_as_hex(conversion& cell) {
    return put_base64(cell, 2, 1, spread_as_hex);
}

}  // namespace twbq
