#pragma once

#include "query/results/bq_conversion.h"

// From a value to a buffer of any length. Each function returns the next piece of the value and
// reports how much was still to come; it costs no more than the length of the piece. Without a
// buffer it only reports, and the value is still there to be read.

namespace twbq {

enum class terminator { none, zero };

/// The longest start of UTF-8 `text` that takes at most `most_units` UTF-16 units: a length counts
/// characters, and one outside the Basic Multilingual Plane counts two. It never ends inside one.
std::string_view first_units(std::string_view text, std::size_t most_units);

SQLRETURN put_bytes(conversion& cell, std::string_view value, terminator end);

/// As UTF-16, of which the whole value has at most `most_units`. Every piece but the last fills
/// the buffer, even where that splits a surrogate pair: clients count on it.
SQLRETURN put_wide(conversion& cell, std::string_view value, std::size_t most_units);

/// The text of a number, a truth, a date or a time, in characters of `unit` bytes, whole or not at
/// all: a buffer too short for it takes the part of it that is still the same value as far as it
/// goes (see fit_number and fit_date_time), and one too short for even that takes nothing (22003).
SQLRETURN put_value(conversion& cell, std::string_view text, std::size_t unit);

// The cell is Base64.
SQLRETURN put_decoded(conversion& cell);
SQLRETURN put_decoded_as_hex(conversion& cell);

}  // namespace twbq
