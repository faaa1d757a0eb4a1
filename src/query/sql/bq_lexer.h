#pragma once

#include "runtime/bq_str.h"

namespace twbq {

// What stands in a mask for each byte that is not plain SQL. Plain SQL never holds these three.
constexpr char masked_quote = '\'';
constexpr char masked_comment = '#';
constexpr char masked_bracket = '[';

/// A copy of `sql`, position for position, in which quoted text, comments and what stands in
/// square brackets are blotted out by the service's lexical rules. Scanners read the mask and cut
/// the text, so none of them has to know those rules.
std::string mask_sql(std::string_view sql);

/// Whether a byte of a mask only separates words.
constexpr bool is_gap(char c) {
    return is_space(c) || c == masked_comment;
}

constexpr bool is_word_char(char c) {
    return is_letter(c) || is_digit(c) || c == '_';
}

/// Whether `word` stands at `at`, in any case, and is not the start of a longer word.
bool word_at(std::string_view mask, std::size_t at, std::string_view word);

}  // namespace twbq
