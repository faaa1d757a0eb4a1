// An input is a line of switches, then the text of a statement.

#include <algorithm>

#include "harness.h"
#include "query/sql/bq_describe_sql.h"
#include "query/sql/bq_lexer.h"
#include "query/sql/bq_sql.h"

namespace twbq {
namespace {

// Relies on the mask having one byte for each byte of the text.
std::string quoted_bytes(std::string_view sql) {
    const std::string mask = mask_sql(sql);
    std::string quoted;
    for (std::size_t at = 0; at < sql.size(); ++at) {
        if (mask[at] == masked_quote) quoted += sql[at];
    }
    return quoted;
}

/// The service must find each marker of the application, and no other, where the shape has it.
void check_markers(const bq_statement& statement, std::string_view sql) {
    const bool positional = statement.connection.settings.positional_parameter;
    const std::string mask = mask_sql(*statement.sql);
    const int count = statement.shape.found_param_count();
    // Counting in the mask leaves out a question mark inside a literal or a comment.
    REQUIRE(count == std::ranges::count(mask_sql(sql), '?'));
    REQUIRE(std::ranges::count(mask, '?') == (positional ? count : 0));
    int number = 0;
    for (const bq_param_fixup& marker : statement.shape.markers) {
        REQUIRE(marker.number == ++number);
        const std::string name = positional ? "?" : "@P" + std::to_string(number);
        // A marker reaches from `start` up to, but not including, `position`: "@P12" at 20 ends at
        // 24.
        REQUIRE(mask.substr(marker.start, marker.position - marker.start) == name);
        // The comparison above would also accept the beginning of a longer word, such as "@P1" in
        // "@P10".
        REQUIRE(positional || word_at(mask, marker.start, name));
    }
}

void check_clauses(const bq_statement& statement) {
    const bq_sql_shape& shape = statement.shape;
    const std::string mask = mask_sql(*statement.sql);
    for (const auto& [keyword, offset] : {std::pair{"where", shape.where_offset},
                                          {"from", shape.from_offset},
                                          {"into", shape.into_offset},
                                          {"set", shape.set_offset},
                                          {"group", shape.group_offset},
                                          {"order", shape.order_offset},
                                          {"values", shape.values_offset}}) {
        // An offset is -1 for a missing clause and otherwise points one byte before the keyword:
        // in "select 1 from t" it is 8, and "from" starts at 9.
        REQUIRE(offset == -1 || word_at(mask, static_cast<std::size_t>(offset + 1), keyword));
    }
}

bool leaves_nothing_open(const std::string& sql) {
    // The line feed ends a line comment. After that the added question mark stays visible in the
    // mask unless a literal or a block comment is still open, as in "select 'a".
    return mask_sql(sql + "\n?").back() == '?';
}

void check_description(bq_statement& statement) {
    if (statement.shape.markers.empty()) return;
    const auto query = bq_create_param_description_sql(statement);
    REQUIRE(query.has_value() != take_records(statement));
    if (!query) return;
    REQUIRE(is_well_formed(*query));
    // A statement that is itself cut off inside a literal is excused from this.
    if (leaves_nothing_open(*statement.sql)) REQUIRE(leaves_nothing_open(*query));
    if (statement.shape.statement_kind != sql_kind::insert) return;

    // Fewer columns may leave a marker unmapped, but never move it.
    const auto narrow = map_insert_parameters(statement, 2);
    const auto wide = map_insert_parameters(statement, SIZE_MAX);
    REQUIRE(narrow.size() == statement.shape.markers.size());
    for (std::size_t i = 0; i < narrow.size(); ++i) {
        // With two columns to map to, a marker gets index 0, index 1 or none, and an index must
        // agree with the unlimited mapping.
        REQUIRE(!narrow[i] || (*narrow[i] < 2 && narrow[i] == wide[i]));
    }
}

/// Whatever stands in a literal comes through. This check alone does not rely on the lexer.
void check_as_literal(bq_statement& statement, std::string_view text) {
    constexpr std::string_view delimiters[] = {"'", "\"", "`", "'''", R"(""")"};
    // The length picks the delimiter, so the same input tests the same one again: 7 bytes give
    // index 2, the backtick.
    const std::string delimiter(delimiters[text.size() % std::size(delimiters)]);
    std::string sql = "select " + delimiter;
    for (const char c : text) {
        if (c == '\\' || c == delimiter[0]) sql += '\\';
        sql += c;
    }
    sql += delimiter + ", ";
    // The marker behind the literal is rewritten to "@P1" only if the lexer sees the literal end
    // exactly where it was closed here.
    bq_process_sql(statement, sql + "?");
    const bool positional = statement.connection.settings.positional_parameter;
    REQUIRE(statement.sql == sql + (positional ? "?" : "@P1"));
}

}  // namespace

void fuzz(handles& held, std::string_view input) {
    take_switches(held, input);
    const bq_string sql = to_utf8(input);
    bq_statement& statement = held.statement;
    bq_process_sql(statement, sql);
    REQUIRE(is_well_formed(*statement.sql));
    // An expanded escape clause changes its quotes.
    if (!held.connection.settings.expand_escape || !contains(sql, "{")) {
        REQUIRE(quoted_bytes(*statement.sql) == quoted_bytes(sql));
    }
    check_markers(statement, sql);
    check_clauses(statement);
    check_description(statement);
    check_as_literal(statement, sql);
}

}  // namespace twbq
