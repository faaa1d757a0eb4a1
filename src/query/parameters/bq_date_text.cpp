/*
 * Parses a date, time or timestamp text from left to right into numeric fields, a kind and a zone
 * offset. read_opening strips blanks, an ODBC introducer and an opening quote; the first character
 * left then picks read_numeric for a digit or timestamp_from_string_a for a letter. The readers
 * share one parser, whose text shrinks as they consume it, so the order of their calls matters. In
 * the numeric form the may_be flags narrow with the separators until settle_numeric can assign the
 * three numbers. A reader returns a problem, and timestamp_from_string alone posts it.
 */
#include "query/parameters/bq_date_text.h"

#include <algorithm>

#include "runtime/bq_err.h"

namespace twbq {
namespace {

/// Why a text was refused; false when it was not. The month-name form numbers its steps.
struct problem {
    const char* text = nullptr;
    int step = 0;

    explicit operator bool() const { return text != nullptr; }
};

constexpr problem unexpected_end{"unexpected end of string"};
constexpr problem invalid_introducer{"invalid ODBC date/time introducer"};

constexpr problem invalid_character(int step = 0) {
    return {"invalid character in date/time string", step};
}

// In calendar order, since the month number is the position plus 1. A word must match a whole name
// or its first three letters, so "Sep" is found but "Sept" is not.
constexpr std::string_view month_names[] = {"january",   "february", "march",    "april",
                                            "may",       "june",     "july",     "august",
                                            "september", "october",  "november", "december"};

struct parser {
    std::string_view text;
    parsed_date_time result = {};
    // What the value may still turn out to be.
    bool may_be_date = true, may_be_time = true, may_be_timestamp = true;
};

// Fifteen digits always fit into 64 bits. take_number consumes the digits beyond them as well, but
// they do not count.
std::int64_t buf_to_number(std::string_view digits) {
    return leading_integer(digits.substr(0, 15));
}

std::int64_t take_number(parser& state) {
    return buf_to_number(take_while(state.text, is_digit));
}

bool at_digit(const parser& state) {
    return !state.text.empty() && is_digit(state.text[0]);
}

// The closing quote ends the value, and nothing behind it is read, such as the brace of an escape.
bool at_value_end(const parser& state) {
    return state.text.empty() || state.text[0] == '\'';
}

bool skip_blanks(parser& state) {
    return !take_while(state.text, is_space).empty();
}

bool at_field_end(const parser& state) {
    return at_value_end(state) || is_space(state.text[0]);
}

void take_fraction(parser& state) {
    state.result.value.fraction = buf_to_fract_number(take_while(state.text, is_digit));
}

// Turns a 12-hour clock into a 24-hour one: 12 AM becomes 0, 12 PM stays 12 and 1 PM becomes 13.
// An hour above 12 is left alone, so 15 PM stays 15. The hour must have been read before.
bool take_meridiem(parser& state, std::string_view morning, std::string_view afternoon) {
    std::int64_t& hour = state.result.value.hour;
    if (take(state.text, morning)) {
        if (hour == 12) hour = 0;
        return true;
    }
    if (!take(state.text, afternoon)) return false;
    if (hour < 12) hour += 12;
    return true;
}

// The sign is applied to hours and minutes together: -05:30 gives 5 * 60 + 30 = 330 and then -330,
// not -270. Digits without a sign count as east of UTC. The colon is required, so +05 is an
// unexpected end.
problem read_zone(parser& state) {
    const bool west = take(state.text, "-");
    if (!west && !take(state.text, "+") && !at_digit(state)) return invalid_character();
    const std::chrono::hours hours(take_number(state));
    if (!take(state.text, ":")) return state.text.empty() ? unexpected_end : invalid_character();
    const auto offset = hours + std::chrono::minutes(take_number(state));
    state.result.zone_offset = west ? -offset : offset;
    state.result.kind = date_kind::zoned_timestamp;
    return {};
}

/// Of what follows AM or PM, only a signed zone offset means anything.
problem read_after_meridiem(parser& state) {
    skip_blanks(state);
    return state.text.starts_with('+') || state.text.starts_with('-') ? read_zone(state)
                                                                      : problem{};
}

/// What may follow the blank after a timestamp.
problem read_suffix(parser& state, bool with_meridiem) {
    if (!skip_blanks(state) || at_value_end(state)) return {};
    return with_meridiem && take_meridiem(state, "AM", "PM") ? read_after_meridiem(state)
                                                             : read_zone(state);
}

/// Reads hours, minutes and seconds; `cut_short` is the problem of a text that ends among them.
problem read_clock(parser& state, problem cut_short) {
    bq_date_time& value = state.result.value;
    for (std::int64_t* field : {&value.hour, &value.minute}) {
        *field = take_number(state);
        // Both colons must be there: 10:30 stops after the minute with cut_short, while 10:30:15
        // goes on to the second.
        if (!take(state.text, ":")) return state.text.empty() ? cut_short : invalid_character();
    }
    value.second = take_number(state);
    return {};
}

/// YYYYMMDD, and perhaps a time after one blank.
problem read_compact(parser& state, std::string_view digits) {
    // 20240131 becomes 2024, 1 and 31. The kind stays a date unless a blank follows, which makes a
    // full time of day compulsory.
    state.result.value = {buf_to_number(digits.substr(0, 4)), buf_to_number(digits.substr(4, 2)),
                          buf_to_number(digits.substr(6))};
    if (!take(state.text, " ")) return {};
    state.result.kind = date_kind::timestamp;
    if (const problem found = read_clock(state, invalid_character())) return found;
    if (state.text.empty()) return {};
    if (!take(state.text, ".")) return invalid_character();
    take_fraction(state);
    return at_field_end(state) ? read_suffix(state, true) : invalid_character();
}

/// Takes the separator after the first or the second number, if the value can still have it.
bool take_separator(parser& state, bool first) {
    // A colon leaves only a time possible, and the other separators rule a time out, so 10:20-30
    // and 2024-01:31 are both refused at the second separator.
    if (take(state.text, ":")) {
        state.may_be_date = state.may_be_timestamp = false;
        return state.may_be_time;
    }
    const bool could_be_time = std::exchange(state.may_be_time, false);
    // The old value of the flag counts here: 2024/12/31 passes when bare, while {d '2024/12/31'}
    // is refused because its introducer had already excluded a time. With {t the slash passes
    // here, but the second separator fails.
    if (first && take(state.text, "/")) return could_be_time;
    return (take(state.text, "-") || take(state.text, "/")) &&
           (state.may_be_date || state.may_be_timestamp);
}

/// What follows the third number: nothing, a fraction, or a time of day.
problem read_numeric_tail(parser& state) {
    if (at_value_end(state)) return {};
    const bool after_blank = skip_blanks(state);
    if (state.text.empty()) return {};
    // A time's AM or PM is read once the value is known to be a time.
    if (after_blank && state.may_be_time &&
        (state.text.starts_with("AM") || state.text.starts_with("PM"))) {
        return {};
    }
    if (after_blank && (at_digit(state) || state.text[0] == ':')) {
        if (at_digit(state)) {
            if (!state.may_be_timestamp) return invalid_character();
            // A digit after the blank starts a time of day, so 2024-01-31 10:20:30 can only be a
            // timestamp, and settle_numeric must not stop at its date branch.
            state.may_be_date = state.may_be_time = false;
        }
        if (const problem found = read_clock(state, unexpected_end)) return found;
        if (take(state.text, ".")) take_fraction(state);
    } else if (state.may_be_time && take(state.text, ".")) {
        take_fraction(state);
    } else {
        return invalid_character();
    }
    return at_field_end(state) ? problem{} : invalid_character();
}

problem settle_numeric(parser& state, std::int64_t first, std::int64_t second, std::int64_t third) {
    bq_date_time& value = state.result.value;
    // The date is tested first because a bare 2024-01-31 could still be a timestamp too; {ts
    // '2024-01-31'} has lost this flag and becomes a timestamp.
    if (state.may_be_date) {
        value = {first, second, third};
        return {};
    }
    if (state.may_be_time) {
        state.result.kind = date_kind::time;
        // Rebuilt with the fraction that read_numeric_tail has already stored; the three numbers
        // take the places of hour, minute and second.
        value = {0, 0, 0, first, second, third, value.fraction};
        skip_blanks(state);
        take_meridiem(state, "AM", "PM");
        return {};
    }
    state.result.kind = date_kind::timestamp;
    // A third number above 31 cannot be a day, so 31/12/2024 10:00:00 is read as day, month and
    // year, while 2024-12-31 10:00:00 keeps the year first.
    const bool day_first = third > 31 && first < 32 && second < 32;
    value.year = day_first ? third : first;
    value.month = second;
    value.day = day_first ? first : third;
    return read_suffix(state, true);
}

problem read_numeric(parser& state, bool introduced) {
    const std::string_view digits = take_while(state.text, is_digit);
    if (state.text.substr(0, 1).find_first_of("-:/") != 0) {
        if (!introduced && digits.size() == 8) return read_compact(state, digits);
        return state.text.empty() ? unexpected_end : invalid_character();
    }
    if (!take_separator(state, true)) return invalid_character();
    const bool has_second = at_digit(state);
    const std::int64_t first = buf_to_number(digits), second = take_number(state);
    // At the end of the text two numbers are enough for a time: 10:20 becomes 10:20:00. Both "10:"
    // and "2024-01" are cut short.
    if (state.text.empty()) {
        return has_second && state.may_be_time ? settle_numeric(state, first, second, 0)
                                               : unexpected_end;
    }
    if (!take_separator(state, false)) return invalid_character();
    const std::int64_t third = take_number(state);
    // Read before settling, because a time of day behind the third number is what tells a
    // timestamp from a date.
    if (const problem found = read_numeric_tail(state)) return found;
    return settle_numeric(state, first, second, third);
}

/// The time of day of the month-name form.
problem read_named_time(parser& state) {
    bq_date_time& value = state.result.value;
    state.result.kind = date_kind::timestamp;
    value.hour = take_number(state);
    if (!take(state.text, ":")) return invalid_character(state.text.empty() ? 5 : 6);
    value.minute = take_number(state);
    const bool has_seconds = take(state.text, ":");
    if (has_seconds) value.second = take_number(state);
    if (state.text.empty()) return {};

    // A bare P is enough here and its M is optional, as in 10:30P. The test for 'P' keeps a lone A
    // from being taken, since AM must be complete below.
    if (state.text[0] == 'P' && take_meridiem(state, "A", "P")) {
        take(state.text, "M");
        return read_after_meridiem(state);
    }
    // A colon may introduce the fraction as well: 10:30:15:250 reads like 10:30:15.250.
    if (has_seconds && (take(state.text, ".") || take(state.text, ":"))) {
        take_fraction(state);
    } else if (state.text[0] != 'A') {
        return invalid_character(has_seconds ? 8 : 7);
    }
    if (at_field_end(state)) return read_suffix(state, false);
    if (take_meridiem(state, "AM", "PM")) return read_after_meridiem(state);
    return invalid_character(state.text[0] == 'A' || state.text[0] == 'P' ? 10 : 9);
}

problem timestamp_from_string_a(parser& state) {
    const std::string_view word = take_while(state.text, is_letter);
    if (state.text.empty()) return unexpected_end;
    const auto month = std::ranges::find_if(month_names, [&](std::string_view name) {
        return equals_nocase(word, name) || equals_nocase(word, name.substr(0, 3));
    });
    if (month == std::end(month_names)) return invalid_character();

    bq_date_time& value = state.result.value;
    value.month = month - std::begin(month_names) + 1;
    skip_blanks(state);
    if (!at_digit(state)) return invalid_character(1);
    value.day = take_number(state);
    if (state.text.empty()) return invalid_character(2);
    skip_blanks(state);
    if (!at_digit(state)) return invalid_character(3);
    value.year = take_number(state);
    // Years below 100 move to 2000 and later, so 99 becomes 2099.
    if (value.year < 100) value.year += 2000;
    skip_blanks(state);
    return at_digit(state) ? read_named_time(state) : problem{};
}

/// Reads up to the value, through the introducer of an ODBC escape if there is one.
problem read_opening(parser& state, bool& introduced) {
    skip_blanks(state);
    introduced = take(state.text, "{");
    if (introduced) {
        skip_blanks(state);
        if (state.text.empty()) return unexpected_end;
        // The longer introducer is tried first, since "t" would also match the start of "ts". Once
        // an introducer is accepted exactly one flag is set, and take_separator holds a numeric
        // text to it.
        state.may_be_timestamp = take(state.text, "ts");
        state.may_be_time = !state.may_be_timestamp && take(state.text, "t");
        state.may_be_date = !state.may_be_timestamp && !state.may_be_time;
        if (state.may_be_date && !take(state.text, "d")) return invalid_introducer;
        skip_blanks(state);
    }
    if (state.text.empty()) return unexpected_end;
    take(state.text, "'");
    return at_digit(state) || (!state.text.empty() && is_letter(state.text[0]))
               ? problem{}
               : invalid_character();
}

}  // namespace

std::optional<parsed_date_time> timestamp_from_string(bq_handle_header& caller,
                                                      std::string_view text, int parameter) {
    log_msg(caller, trace::detail, "timestamp format>%s<", text);
    parser state{text};
    bool introduced = false;
    problem found = read_opening(state, introduced);
    // After a good opening a digit or a letter comes next, so no digit means a month's name.
    const bool named = !found && !at_digit(state);
    if (named) log_msg(caller, trace::detail, "timestamp a format>%s<", state.text);
    if (!found) found = named ? timestamp_from_string_a(state) : read_numeric(state, introduced);
    if (found) {
        const bq_string step = found.step ? bq_wprintf(" (%d)", found.step) : "";
        fail_parameter(caller, sqlstate::out_of_range, parameter, "%s%s", found.text, step);
        return std::nullopt;
    }
    const auto& [kind, value, zone] = state.result;
    // The minutes of the offset are logged without their sign: -330 shows as -5 and 30.
    log_msg(caller, trace::detail,
            "timestamp format %stype = %d,%d,%d values %d,%d,%d,%d,%d,%d,%d,%d,%d",
            named ? "(a) " : "", kind == date_kind::date,
            kind != date_kind::date && kind != date_kind::time, kind == date_kind::time, value.year,
            value.month, value.day, value.hour, value.minute, value.second, value.fraction,
            zone.count() / 60, std::abs(zone.count() % 60));
    return state.result;
}

}  // namespace twbq
