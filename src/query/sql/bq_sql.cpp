/*
 * Rewrites SQL in one pass from left to right, deciding on the mask and copying from the original
 * text. bq_process_sql strips leading blanks and byte order marks, then calls rewrite_at until the
 * input is used up; each call works on the shared rewrite state and returns the input position to
 * go on from. Marker positions and clause offsets refer to the output, which can be longer or
 * shorter than the input. Text and shape reach the statement together, at the end.
 */
#include "query/sql/bq_sql.h"

#include <algorithm>

#include "query/sql/bq_lexer.h"
#include "runtime/bq_conn.h"
#include "runtime/bq_log.h"
#include "runtime/bq_table.h"

namespace twbq {
namespace {

// Bounds what first_word collects when no blank ends the word.
constexpr std::size_t longest_verb = 63;

// Prefixes, tried in this order and in any case. "dr" must stand before "d", or DROP would be
// taken for a delete.
constexpr std::pair<std::string_view, sql_kind> verbs[] = {
    {"sel", sql_kind::select},    {"cr", sql_kind::create}, {"dr", sql_kind::drop},
    {"d", sql_kind::delete_rows}, {"up", sql_kind::update}, {"i", sql_kind::insert},
};

constexpr std::pair<std::string_view, std::ptrdiff_t bq_sql_shape::*> clause_keywords[] = {
    {"where", &bq_sql_shape::where_offset},   {"from", &bq_sql_shape::from_offset},
    {"into", &bq_sql_shape::into_offset},     {"set", &bq_sql_shape::set_offset},
    {"group", &bq_sql_shape::group_offset},   {"order", &bq_sql_shape::order_offset},
    {"values", &bq_sql_shape::values_offset},
};

// The first prefix that fits wins, so "ts" must stand before "t".
constexpr std::pair<std::string_view, std::string_view> escape_types[] = {
    {"ts", "DATETIME"}, {"t", "TIME"}, {"d", "DATE"}};

// `mask` is initialised from `sql` and must be declared after it. The two share offsets; `output`
// has its own.
struct rewrite {
    bq_statement& statement;
    std::string_view sql;
    std::string mask = mask_sql(sql);
    bq_string output = {};
    bq_sql_shape shape = {};
    std::ptrdiff_t parentheses = 0, braces = 0;
};

/// U+FEFF, and U+FFFE which is the same mark read in the wrong byte order.
bool take_byte_order_mark(std::string_view& text) {
    return take(text, "\xEF\xBB\xBF") || take(text, "\xEF\xBF\xBE");
}

/// Writes a blank where `next` would otherwise join the output's end into another token: "?and"
/// into the parameter "P1and", or what stood around dropped text into a comment or a triple quote.
void keep_apart(rewrite& state, std::string_view next) {
    bq_string& output = state.output;
    if (output.empty() || next.empty()) return;
    const auto& markers = state.shape.markers;
    // When the last marker ends the output and is no bare "?", the output ends in a name, which
    // any word character would lengthen.
    const bool after_name =
        !markers.empty() && markers.back().position == output.size() && output.back() != '?';
    const std::string seam{output.back(), next[0]};
    const bool joins = after_name ? is_word_char(next[0])
                                  : is_one_of<std::string_view>(seam, {"--", "/*", "''", "\"\""});
    if (joins) output += ' ';
}

void write_marker(rewrite& state, std::size_t at) {
    bq_string& output = state.output;
    const int number = state.shape.found_param_count() + 1;
    const bool named = !state.statement.connection.settings.positional_parameter;
    // A name gets a blank before it except at the start or after a blank or comma: "a=?" becomes
    // "a= @P1".
    if (named && !output.empty() && output.back() != ' ' && output.back() != ',') output += ' ';
    // Taken after the blank is added, so that the recorded span holds the marker alone.
    const std::size_t start = output.size();
    output += named ? bq_wprintf("@P%d", number) : "?";
    state.shape.markers.push_back({start, output.size(), number});
    keep_apart(state, state.sql.substr(at + 1));
}

// `open` must be the position of an opening brace: depth is then at least 1 before any closing
// brace is counted, and cannot wrap below zero. Braces in quoted text or comments are blotted out
// and do not count.
std::size_t closing_brace(std::string_view mask, std::size_t open) {
    for (std::size_t at = open, depth = 0; at < mask.size(); ++at) {
        if (mask[at] == '{') ++depth;
        if (mask[at] == '}' && --depth == 0) return at;
    }
    return mask.npos;
}

/// Writes the literal for the escape clause from `open` to `close`; false leaves it as written.
bool write_escape(rewrite& state, std::size_t open, std::size_t close) {
    const std::size_t start = state.output.size();
    log_msg(state.statement, trace::detail, "Process escape %d,%d,%d,%d", start,
            start + close - open, open, close);
    const std::string_view clause = state.sql.substr(open + 1, close - open - 1);
    const std::string_view mask = std::string_view(state.mask).substr(open + 1, clause.size());
    const auto type = std::ranges::find_if(
        escape_types, [&](const auto& row) { return trim(clause).starts_with(row.first); });
    // The two are equal when there is no quoted byte, both being npos, or just one; either way
    // there is no value to cut out.
    const std::size_t first = mask.find(masked_quote), last = mask.rfind(masked_quote);
    if (type == std::end(escape_types) || first == last) return false;
    // All that is not the value is dropped, so it must hold no marker, quoted text or bracket.
    if (clause[first] != '\'' || clause[last] != '\'') return false;
    if (mask.find_first_of("?[") != mask.npos) return false;

    const std::string_view value = clause.substr(first + 1, last - first - 1);
    if (!value.empty() && bq_utf_to_wchar(value).size == value.size()) return false;
    log_msg(state.statement, trace::detail, "Process escape found %d,%d,%d,%d", start,
            start + first + 2, start + last + 1, start + close - open);
    // With type "d" and the value 2024-01-31, this branch writes '2024-01-31', while the lines
    // after it write DATE "2024-01-31".
    if (!state.statement.connection.settings.expand_escape) {
        keep_apart(state, "'");
        state.output += bq_wprintf("'%s'", value);
        return true;
    }
    if (value.find_first_of("\"\\") != value.npos) return false;  // It could end the literal.
    // Keeps the type name off a word directly before the brace, as in "SELECT{d".
    if (start > 0 && is_word_char(state.output.back())) state.output += ' ';
    state.output += bq_wprintf("%s \"%s\"", type->second, value);
    return true;
}

void note_keyword(rewrite& state, std::size_t at) {
    const std::string_view mask = state.mask;
    // There must be output before the keyword, because the offset stored is that of the preceding
    // byte, and a negative offset means that the clause was not found.
    if (state.output.empty() || !(at == 1 || is_gap(mask[at - 1]) || mask[at - 1] == ')')) return;
    for (const auto& [keyword, offset] : clause_keywords) {
        // The first occurrence stays; later ones, such as those after a UNION, do not replace it.
        if (state.shape.*offset >= 0 || !word_at(mask, at, keyword)) continue;
        const std::size_t end = at + keyword.size();
        if (end == mask.size() || is_gap(mask[end]) || mask[end] == '(' || mask[end] == ';') {
            // The keyword itself is not written yet, so this is the index of the byte before it: 8
            // for the FROM of "select * from t".
            state.shape.*offset = std::ssize(state.output) - 1;
        }
    }
}

/// Rewrites what begins at `at` and returns where the next thing begins.
std::size_t rewrite_at(rewrite& state, std::size_t at) {
    const char c = state.mask[at];
    // A byte order mark is dropped here, but in quoted text and comments it is content and stays.
    // Taking it shortens `rest`, from which the next position is worked out.
    if (std::string_view rest = state.sql.substr(at);
        c != masked_quote && c != masked_comment && take_byte_order_mark(rest)) {
        keep_apart(state, rest);
        return state.sql.size() - rest.size();
    }
    if (c == '?') {
        write_marker(state, at);
        return at + 1;
    }
    // Tried only at the outermost brace. If that fails, the brace is copied and counted below, so
    // escapes nested in it are not tried, though markers in it are still rewritten.
    if (c == '{' && state.braces == 0) {
        const std::size_t close = closing_brace(state.mask, at);
        if (close != std::string::npos && write_escape(state, at, close)) {
            keep_apart(state, state.sql.substr(close + 1));
            return close + 1;
        }
    }
    state.braces += (c == '{') - (c == '}');
    state.parentheses += (c == '(') - (c == ')');
    // Keywords count only outside parentheses, so the FROM of a subquery is not taken for that of
    // the statement.
    if (state.parentheses == 0 && is_letter(c)) note_keyword(state, at);
    state.output += state.sql[at];
    return at + 1;
}

/// The word that names the statement, after any blanks and comments that lead it.
std::string first_word(std::string_view mask) {
    while (take_byte_order_mark(mask) || !take_while(mask, is_gap).empty()) continue;
    std::string word;
    while (!mask.empty() && word.size() < longest_verb) {
        if (take_byte_order_mark(mask)) continue;
        if (is_space(mask[0]) || (mask[0] & 0x80)) break;
        if (std::string_view("'#[?{}-").find(mask[0]) == mask.npos) word += mask[0];
        mask.remove_prefix(1);
    }
    return word;
}

}  // namespace

void bq_process_sql(bq_statement& statement, std::string_view sql) {
    log_msg(statement, trace::detail, "at start of bq_process_sql input string '%S'", sql);
    // Blanks and marks can alternate, hence the loop. It runs before the mask is made, so that
    // mask and text begin at the same byte.
    do {
        take_while(sql, is_space);
    } while (take_byte_order_mark(sql));

    rewrite state{statement, sql};
    state.output.reserve(sql.size());
    for (std::size_t at = 0; at < sql.size();) at = rewrite_at(state, at);

    bq_sql_shape& shape = state.shape;
    const std::string verb = first_word(state.mask);
    const auto known = std::ranges::find_if(
        verbs, [&](const auto& row) { return starts_with_nocase(verb, row.first); });
    // Without a match, the shape keeps the kind that it was created with.
    if (known != std::end(verbs)) shape.statement_kind = known->second;

    const auto* output = reinterpret_cast<const SQLCHAR*>(state.output.data());
    log_msg(statement, trace::continuation, "at end of bq_process_sql output string %T",
            ansi_text{output, std::ssize(state.output)});
    log_msg(statement, trace::continuation,
            "initial verb '%s', from_offset=%d, where_offset=%d, into_offset=%d, set_offset=%d, "
            "group_offset=%d, order_offset=%d, values_offset=%d, into_offset=%d",
            verb, shape.from_offset, shape.where_offset, shape.into_offset, shape.set_offset,
            shape.group_offset, shape.order_offset, shape.values_offset, shape.into_offset);
    log_msg(statement, trace::continuation, "parameter count=%d", shape.found_param_count());
    // Moved last, since the log calls above still read both. The offsets in the shape are valid
    // only for this text.
    statement.sql = std::move(state.output);
    statement.shape = std::move(shape);
}

bool is_query(std::string_view sql) {
    const std::string mask = mask_sql(sql);
    std::string_view rest = mask;
    take_while(rest, [](char c) { return is_gap(c) || c == '('; });
    return word_at(rest, 0, "select") || word_at(rest, 0, "with");
}

}  // namespace twbq
