/*
 * Finds out what a statement's parameters are by writing a query whose result columns have their
 * types. For SELECT, DELETE and UPDATE the clauses are scanned term by term, and each marker is
 * described by the operand on the other side of its operator. For INSERT the query selects the
 * target columns, and map_insert_parameters then tells which column each marker belongs to.
 * Scanning is done on a mask of the text, whose positions must match the text's own, since the
 * pieces are cut from the original by them. A shape that the scanners cannot read ends in an
 * error.
 */
#include "query/sql/bq_describe_sql.h"

#include <algorithm>

#include "query/sql/bq_lexer.h"
#include "runtime/bq_err.h"

namespace twbq {
namespace {

// Describes the marker of a LIKE as a string, whatever the type of the operand before it.
constexpr std::string_view like_expression = "CAST( '' AS STRING ) AS ParamAsLike";

/// The statement's text, and the select list gathered from it so far.
struct builder {
    std::string_view sql;
    const bq_sql_shape& shape;
    // Initialized from `sql`, which must therefore be declared before it.
    std::string mask = mask_sql(sql);
    bq_string select_list = {};
    // How many markers the select list describes already. Column n of the list stands for marker
    // n, so it must grow in the order of the markers.
    int last_param = 0;
};

/// One comparison of a WHERE clause, or one assignment of a SET list.
struct term {
    // note_marker does not look for the left operand before this point.
    std::size_t start;
    bool has_operator = false;
    int marker = 0;                            ///< The number of the last marker seen.
    std::optional<std::size_t> left_end = {};  ///< None when a marker stands before the operator.
    std::optional<std::size_t> negation = {};  ///< Where the NOT of "NOT IN" and its kin stands.
    // Just past the operator; it means something only once `has_operator` is set.
    std::size_t right_start = 0;
    // `like` is used up by the next expression pushed. `between` means that the next AND joins two
    // bounds and does not end the term.
    bool like = false, between = false;
};

const bq_param_fixup* marker_at(const bq_sql_shape& shape, std::size_t at) {
    // The binary search relies on the markers being sorted by where they start.
    const auto found = std::ranges::lower_bound(shape.markers, at, {}, &bq_param_fixup::start);
    return found != shape.markers.end() && found->start == at ? &*found : nullptr;
}

std::string_view slice(std::string_view text, std::ptrdiff_t begin, std::ptrdiff_t end) {
    // Clause offsets are signed, and a clause may be empty or its ends reversed; that gives an
    // empty text. Otherwise `begin` must not be negative.
    if (begin >= end) return {};
    return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

/// Markers that no scanner saw, such as those of a sub-select, get the same expression.
void push_param(builder& state, term& current, std::size_t start, std::size_t end) {
    while (start < end && is_gap(state.mask[start])) ++start;
    while (start < end && is_gap(state.mask[end - 1])) --end;
    const bool like = std::exchange(current.like, false);
    // Catches up to the current marker: with 1 marker described and marker 3 at hand, the
    // expression is written twice, for 2 and 3. If the marker is described already, nothing is
    // added.
    for (; state.last_param < current.marker; ++state.last_param) {
        if (state.last_param > 0) state.select_list += ',';
        state.select_list += like ? like_expression : state.sql.substr(start, end - start);
    }
}

void note_operator(term& current, std::size_t at, std::size_t length) {
    current.has_operator = true;
    current.right_start = at + length;
    // In "a NOT IN (?)" the operand ends at the NOT, leaving "a". After a marker the left side is
    // no description, and `left_end` stays empty as a sign for finish_operand.
    if (current.marker == 0) current.left_end = current.negation.value_or(at);
}

/// The left operand describes the marker, less the parentheses that only open in it.
void note_marker(builder& state, term& current, int number) {
    // Recorded even when there is no left operand yet, because finish_operand needs the number
    // later.
    current.marker = number;
    if (!current.left_end) return;
    std::size_t start = *current.left_end;
    // Walks back from the operator. In "(a = ?" the unmatched parenthesis takes the depth to -1
    // and leaves "a"; in "f(a) = ?" the two cancel out and "f(a)" is kept whole.
    for (std::ptrdiff_t depth = 0; start > current.start; --start) {
        depth += (state.mask[start - 1] == ')') - (state.mask[start - 1] == '(');
        if (depth < 0) break;
    }
    push_param(state, current, start, *current.left_end);
}

/// Where the marker came first the right operand describes it, less the parentheses that only
/// close in it.
void finish_operand(builder& state, term& current, std::size_t limit) {
    // With a left operand the marker was described when it was met, so there is nothing to do.
    if (!current.has_operator || current.marker == 0 || current.left_end) return;
    std::size_t end = std::min(current.right_start, limit);
    const std::size_t start = end;
    for (std::ptrdiff_t depth = 0; end < limit; ++end) {
        depth += (state.mask[end] == '(') - (state.mask[end] == ')');
        // The last clause may run to the end of the statement, so a LIMIT or a semicolon has to be
        // noticed here: "? < a LIMIT 10" gives "a".
        const bool clause_ends = state.mask[end] == ';' ||
                                 (is_gap(state.mask[end - 1]) && word_at(state.mask, end, "limit"));
        if (depth < 0 || (depth == 0 && clause_ends)) break;
    }
    push_param(state, current, start, end);
}

struct clause_scan {
    builder& state;
    std::string_view mask;  ///< Up to the end of the clause.
    term current;
    // `base_depth` is the depth of the latest comparison or assignment operator. Separators nested
    // deeper than that belong to an operand and do not end the term.
    std::ptrdiff_t depth = 0, base_depth = 0;
    // While set, everything up to the parenthesis that closes the sub-select is skipped.
    std::optional<std::ptrdiff_t> sub_select_depth = {};
};

/// Reads what stands at a position: gives its length, or nothing for a shape that it cannot read.
using clause_reader = std::optional<std::size_t> (*)(clause_scan&, std::size_t at);

std::optional<std::size_t> read_operator(clause_scan& scan, std::size_t at, std::size_t length) {
    // A second operator in one term, as in "a = b = ?", leaves no telling which operand describes
    // the marker, so the shape is refused.
    if (scan.current.has_operator) return std::nullopt;
    note_operator(scan.current, at, length);
    return length;
}

std::optional<std::size_t> end_term(clause_scan& scan, std::size_t at, std::size_t length,
                                    bool goes_on) {
    // A marker that is a whole term, as in "WHERE ? AND b", has nothing to describe it.
    if (scan.current.marker != 0 && !scan.current.has_operator) return std::nullopt;
    finish_operand(scan.state, scan.current, at);
    scan.current.between = false;
    // In "a BETWEEN ? AND ?" the first AND keeps the term, so the second marker is described by
    // "a" too. `between` is cleared by then, so another AND does end it.
    if (!goes_on) scan.current = {at + length};
    return length;
}

std::optional<std::size_t> read_where(clause_scan& scan, std::size_t at) {
    const std::string_view mask = scan.mask;
    if (std::string_view("!<=>").find(mask[at]) != mask.npos) {
        scan.base_depth = scan.depth;
        // Takes "<=", "<>", ">=" and "!=" as one operator; read singly, the second character would
        // count as another operator and be refused.
        return read_operator(scan, at, mask.substr(at + 1, 1).find_first_of("<=>") == 0 ? 2 : 1);
    }
    // A clause starts after its keyword, so there is a character before `at`.
    const char before = mask[at - 1];
    const auto keyword = [&](std::string_view word, char also_after = ' ') {
        // A keyword needs a gap before it, or else it could be the tail of a name. The second
        // character allowed lets "(select" and ")and" be found as well.
        return (is_gap(before) || before == also_after) && word_at(mask, at, word);
    };
    // The NOT of "NOT IN" and its kin is no part of the operand before it.
    if (keyword("not") && !scan.current.has_operator) {
        std::size_t next = at + 3;
        while (next < mask.size() && is_gap(mask[next])) ++next;
        for (const std::string_view word : {"in", "like", "between"}) {
            if (word_at(mask, next, word)) scan.current.negation = at;
        }
    }
    if (keyword("in") || keyword("like")) {
        // In "? IN (1, 2)" the right side is a list and not one expression to select, so it is
        // refused.
        if (scan.current.marker != 0) return std::nullopt;
        scan.current.like = keyword("like");
        return read_operator(scan, at, scan.current.like ? 4 : 2);
    }
    if (keyword("between")) {
        scan.current.between = true;
        return read_operator(scan, at, 7);
    }
    if (keyword("select", '(')) {
        // A sub-select must stand in parentheses, because its end is found by the depth falling
        // below this one.
        if (scan.depth == 0) return std::nullopt;
        scan.sub_select_depth = scan.depth;
    } else if (scan.depth <= scan.base_depth) {
        // In "a = f(b and c)" the AND is at depth 1, below an operator at depth 0, and is passed
        // over.
        if (keyword("and", ')')) return end_term(scan, at, 3, scan.current.between);
        if (keyword("or", ')')) return end_term(scan, at, 2, false);
    }
    return 1;
}

std::optional<std::size_t> read_set(clause_scan& scan, std::size_t at) {
    if (scan.mask[at] == '=') {
        scan.base_depth = scan.depth;
        return read_operator(scan, at, 1);
    }
    // In "a = f(b, c), d = ?" the first comma is inside the call and stays in the operand; the
    // second begins a new assignment.
    if (scan.mask[at] == ',' && scan.depth <= scan.base_depth) return end_term(scan, at, 1, false);
    return 1;
}

bool scan_clause(builder& state, std::ptrdiff_t begin, std::ptrdiff_t end, clause_reader read) {
    if (begin > end) return false;
    std::size_t at = static_cast<std::size_t>(begin);
    // The mask is cut at its end but not at its beginning, so that positions still agree with the
    // markers and the text.
    clause_scan scan{state, slice(state.mask, 0, end), {at}};
    while (at < scan.mask.size()) {
        // The depth takes in the current character before it is read, so at a closing parenthesis
        // the group is already left.
        scan.depth += (scan.mask[at] == '(') - (scan.mask[at] == ')');
        if (scan.sub_select_depth) {
            if (scan.depth < *scan.sub_select_depth) scan.sub_select_depth.reset();
            ++at;
        } else if (const bq_param_fixup* marker = marker_at(state.shape, at)) {
            note_marker(state, scan.current, marker->number);
            // The position must lie past the marker's start, or the loop would not advance.
            at = marker->position;
        } else if (const auto length = read(scan, at)) {
            at += *length;
        } else {
            return false;
        }
    }
    // The last term has no separator after it to finish it.
    finish_operand(state, scan.current, scan.mask.size());
    return scan.depth == 0;
}

// A clause's text begins after the offset, the character that the offset names, and the keyword.
bool search_where_string(builder& state, std::ptrdiff_t end) {
    // With the blank before WHERE at 10, the keyword takes 11 to 15 and the clause's text begins
    // at 16.
    return scan_clause(state, state.shape.where_offset + 6, end, read_where);
}

bool search_set_string(builder& state, std::ptrdiff_t end) {
    return scan_clause(state, state.shape.set_offset + 4, end, read_set);
}

std::optional<bq_string> describe_filter(builder& state) {
    const bq_sql_shape& shape = state.shape;
    std::ptrdiff_t end = std::ssize(state.sql);
    if (shape.statement_kind == sql_kind::select) {
        if (shape.order_offset > 0) end = shape.order_offset;
        // Comes after the ORDER BY test so that it wins: GROUP BY stands first in a statement, and
        // the filter ends there.
        if (shape.group_offset > 0) end = shape.group_offset;
    }
    if (!search_where_string(state, end)) return std::nullopt;
    // "select a from t where b = ?" becomes "select b from t ". The filter itself is left out,
    // since the types alone are wanted.
    return bq_wprintf("select %s %s", state.select_list,
                      slice(state.sql, shape.from_offset + 1, shape.where_offset + 1));
}

/// Where the first word ends. It may follow a comment, and is known only by its first letters.
std::ptrdiff_t verb_end(std::string_view mask) {
    // Both passes shorten `rest`, so what is missing from it at the end is the length up to the
    // end of the verb.
    std::string_view rest = mask;
    take_while(rest, [](char c) { return !is_letter(c); });
    take_while(rest, is_word_char);
    return std::ssize(mask) - std::ssize(rest);
}

/// Passes the blank at `at`, if there is one: a quote or a comment may stand in its place.
std::ptrdiff_t past_blank(const builder& state, std::ptrdiff_t at) {
    // `at` must not be negative or lie past the end of the mask.
    return at + is_space(state.mask[static_cast<std::size_t>(at)]);
}

/// The text from `begin` up to the clause at `offset`, less one blank before its keyword.
std::string_view up_to_clause(const builder& state, std::ptrdiff_t begin, std::ptrdiff_t offset) {
    // Without a blank the character at the offset is part of the text before the clause, such as a
    // closing parenthesis, and has to be kept.
    const bool blank = is_space(state.mask[static_cast<std::size_t>(offset)]);
    return slice(state.sql, begin, blank ? offset : offset + 1);
}

std::optional<bq_string> describe_insert(builder& state) {
    const bq_sql_shape& shape = state.shape;
    // Past the character at the offset and the 4 letters of INTO; without INTO the table follows
    // the verb.
    const std::ptrdiff_t table =
        shape.into_offset > 0 ? shape.into_offset + 5 : past_blank(state, verb_end(state.mask));
    const std::string_view head = slice(state.mask, 0, shape.values_offset + 1);
    const std::size_t open = head.find('('), close = head.rfind(')');
    // Without a column list the values go to the table's columns in order, so all of them are
    // selected.
    if (open == head.npos) {
        return bq_wprintf("select * from %s", up_to_clause(state, table, shape.values_offset));
    }
    // Refuses a list that is never closed, and an empty one, where `close` is just `open` + 1.
    if (close == head.npos || close < open + 2) return std::nullopt;
    return bq_wprintf("select %s from %s", state.sql.substr(open + 1, close - open - 1),
                      slice(state.sql, table, static_cast<std::ptrdiff_t>(open)));
}

std::optional<bq_string> describe_update(builder& state) {
    const bq_sql_shape& shape = state.shape;
    const std::ptrdiff_t end = std::ssize(state.sql);
    const bool filtered = shape.where_offset > 0;
    // SET must be scanned before WHERE, because the select list is filled in the order of the
    // markers. "update t set a = ? where b = ?" gives the list "a,b".
    if (!search_set_string(state, filtered ? shape.where_offset : end)) return std::nullopt;
    if (filtered && !search_where_string(state, end)) return std::nullopt;
    return bq_wprintf("select %s from %s", state.select_list,
                      up_to_clause(state, verb_end(state.mask), shape.set_offset));
}

// Tells the bracket of "STRUCT<" or "ARRAY<" from a less-than sign by the word before it, with or
// without a gap between.
bool follows_type_name(std::string_view mask, std::size_t at) {
    while (at > 0 && is_gap(mask[at - 1])) --at;
    std::size_t start = at;
    while (start > 0 && is_word_char(mask[start - 1])) --start;
    return word_at(mask, start, "struct") || word_at(mask, start, "array");
}

/// Why a SELECT has no table to take its parameters' types from; null when it has.
const char* lacks_source(const bq_sql_shape& shape) {
    if (shape.statement_kind != sql_kind::select) return nullptr;
    if (shape.from_offset < 0) return "select without from";
    // There must be at least one marker. One that stands before FROM is in the select list, where
    // the scan of the WHERE clause does not reach it.
    const bool early = std::cmp_less_equal(shape.markers.front().position, shape.from_offset);
    return shape.where_offset > 0 && early ? "param before from" : nullptr;
}

}  // namespace

// Gives the query, or posts an error on the statement and gives nothing. The statement must have
// at least one marker, which lacks_source reads unchecked.
std::optional<bq_string> bq_create_param_description_sql(bq_statement& statement) {
    const bq_sql_shape& shape = statement.shape;
    const sql_kind kind = shape.statement_kind;
    log_msg(statement, trace::detail,
            "describe param string = %S, param_count=%d, type=%d, where_offset=%d, from_offset=%d, "
            "set_offset=%d, values_offset=%d",
            statement.sql, shape.found_param_count(), kind, shape.where_offset, shape.from_offset,
            shape.set_offset, shape.values_offset);
    // Holds a view of the statement's text and a reference to its shape, so neither may change
    // while the query is built.
    builder state{*statement.sql, shape};
    std::optional<bq_string> query;
    const char* problem = lacks_source(shape);
    if (problem) {
        log_msg(statement, trace::continuation, "malformed query (%s)", problem);
    } else if ((kind == sql_kind::select || kind == sql_kind::delete_rows) &&
               shape.where_offset > 0 && shape.from_offset > 0) {
        query = describe_filter(state);
    } else if (kind == sql_kind::insert && shape.values_offset > 0) {
        query = describe_insert(state);
    } else if (kind == sql_kind::update && shape.set_offset > 0) {
        query = describe_update(state);
    } else {
        log_msg(statement, trace::continuation, "malformed query");
    }

    if (query) {
        log_msg(statement, trace::continuation, "describe param string = %S", query);
        return query;
    }
    // A SELECT without a usable source gets an error of its own; a shape that could not be read is
    // reported as a syntax error.
    if (problem) {
        fail(statement, sqlstate::invalid_index);
    } else {
        fail(statement, sqlstate::syntax_error, "Syntax error or access violation");
    }
    log_msg(statement, trace::detail, "describe param returns NULL");
    return std::nullopt;
}

// Gives a zero-based column for each marker, in the order of the marker numbers. A marker that the
// scan does not reach in the values stays empty.
std::vector<std::optional<std::size_t>> map_insert_parameters(bq_statement& statement,
                                                              std::size_t columns) {
    const bq_sql_shape& shape = statement.shape;
    log_msg(statement, trace::continuation, "mapping insert paramemeter, count=%d, found=%d",
            shape.found_param_count(), columns);
    log_msg(statement, trace::continuation, "mapping insert query '%S'", statement.sql);
    std::vector<std::optional<std::size_t>> places(shape.markers.size());
    const std::string mask = mask_sql(*statement.sql);
    // Nothing from "@@" on is scanned. Where there is none, find gives npos and the minimum is the
    // size of the text.
    const std::size_t end = std::min(mask.size(), mask.find("@@"));
    std::size_t column = 0;
    std::ptrdiff_t depth = 0, type_depth = 0;
    for (auto at = static_cast<std::size_t>(shape.values_offset + 1); at < end; ++at) {
        // An item has commas of its own in calls, in arrays, which nest, and in "STRUCT<...>".
        const char c = mask[at] == masked_bracket ? (*statement.sql)[at] : mask[at];
        // A parenthesis at depth 0 opens a new row, so the columns start over: "(?, ?), (?, ?)"
        // gives 0, 1, 0, 1.
        if (c == '(' && depth == 0) column = 0;
        depth += (c == '(' || c == '[') - (c == ')' || c == ']');
        // In "STRUCT<a INT64, b STRING>(?, ?)" the first comma is at depth 1 like those between
        // items, and only the type depth tells it apart.
        if (c == '<' && (type_depth > 0 || follows_type_name(mask, at))) ++type_depth;
        if (c == '>' && type_depth > 0) --type_depth;
        if (c == ',' && depth == 1 && type_depth == 0) {
            ++column;
            log_msg(statement, trace::continuation, "advancing to column %d", column + 1);
        }
        // Tested before the marker is looked up, so no place refers to a column that does not
        // exist. The markers after this point stay empty.
        if (column >= columns) {
            log_msg(statement, trace::error, "Moved past end of parameter columns at %d",
                    column + 1);
            break;
        }
        if (const bq_param_fixup* marker = marker_at(shape, at)) {
            log_msg(statement, trace::continuation, "parameter %d matches column %d%s",
                    marker->number, column + 1, c == '?' ? bq_wprintf(", pos %d", at) : "");
            // Marker numbers start at 1, the places at 0.
            places[static_cast<std::size_t>(marker->number - 1)] = column;
        }
    }
    return places;
}

}  // namespace twbq
