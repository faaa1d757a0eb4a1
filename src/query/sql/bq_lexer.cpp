/*
 * Blots out the parts of SQL text that a scanner must not read as SQL. The mask gets one byte for
 * each input byte, so an offset found in it can be used on the text. At each position mask_sql
 * tries a quoted run, then a comment, and otherwise handles a single byte.
 */
#include "query/sql/bq_lexer.h"

#include <algorithm>

namespace twbq {
namespace {

// Both give the length of what `text` begins with, or 0. What is left open lasts to the end.

std::size_t quoted_length(std::string_view text) {
    const char quote = text[0];
    if (quote != '\'' && quote != '"' && quote != '`') return 0;
    const bool triple = text.starts_with("'''") || text.starts_with(R"(""")");
    const std::string_view delimiter = text.substr(0, triple ? 3 : 1);
    // A backslash takes the next byte with it: in 'a\'b' the quote at index 3 is stepped over, and
    // the length is 6.
    for (std::size_t at = delimiter.size(); at < text.size(); at += text[at] == '\\' ? 2 : 1) {
        if (text.substr(at).starts_with(delimiter)) return at + delimiter.size();
    }
    return text.size();
}

std::size_t comment_length(std::string_view text) {
    // With no closing mark, find gives npos; taking the minimum before adding 2 yields the whole
    // size instead of wrapping.
    if (text.starts_with("/*")) return std::min(text.find("*/", 2), text.size() - 2) + 2;
    if (!text.starts_with("--") && !text.starts_with('#')) return 0;
    return std::min(text.find_first_of("\r\n"), text.size());
}

}  // namespace

std::string mask_sql(std::string_view sql) {
    std::string mask;
    mask.reserve(sql.size());
    bool in_brackets = false;
    while (mask.size() < sql.size()) {
        const std::string_view rest = sql.substr(mask.size());
        if (const std::size_t quoted = quoted_length(rest)) {
            mask.append(quoted, masked_quote);
        } else if (const std::size_t comment = comment_length(rest)) {
            mask.append(comment, masked_comment);
        } else {
            // Set before the byte is written and cleared after it, so both brackets are blotted
            // too: a[1] becomes a[[[.
            in_brackets |= rest[0] == '[';
            mask += in_brackets ? masked_bracket : rest[0];
            in_brackets &= rest[0] != ']';
        }
    }
    return mask;
}

bool word_at(std::string_view mask, std::size_t at, std::string_view word) {
    const std::size_t end = at + word.size();
    return starts_with_nocase(mask.substr(at), word) &&
           (end == mask.size() || !is_word_char(mask[end]));
}

}  // namespace twbq
