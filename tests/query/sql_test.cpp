/*
 * Checks the handling of SQL text before it is sent: markers and escapes are rewritten, the
 * statement's kind and clauses are found, and a query is built whose result columns describe the
 * parameters. bq_process_sql comes first in these tests and stores its results in the statement,
 * where the other functions find them. The fixture's statement and settings are shared by the
 * cases of a test, so a changed setting holds until the test changes it again.
 */
#include "query/sql/bq_describe_sql.h"
#include "query/sql/bq_sql.h"
#include "support/records.h"

namespace twbq {
namespace {

using text_cases = std::initializer_list<std::pair<const char*, const char*>>;

struct Sql : WithRecords {
    void expect_rewritten(text_cases cases) {
        for (const auto& [sql, expected] : cases) {
            bq_process_sql(statement, sql);
            EXPECT_EQ(*statement.sql, expected ? expected : sql);
        }
    }

    std::string describe(const char* sql) {
        bq_process_sql(statement, sql);
        // Takes no SQL of its own: it works from what the call above left in the statement.
        // Without a query the error is returned in its place, so one table can list both outcomes.
        const auto query = bq_create_param_description_sql(statement);
        return query ? *query : take_error();
    }
};

// A null expectation makes expect_rewritten compare the result with the input itself.
constexpr const char* unchanged = nullptr;

TEST_F(Sql, RewritesMarkersAndEscapes) {
    // Blanks are added around a name only where it would touch its neighbour, as in a=?and, but
    // not after a comma. The byte order mark is dropped outside quotes and kept within them.
    // Markers inside square brackets are not counted, and the quoted ] does not close them, so the
    // last ? in that case is @P1.
    expect_rewritten({
        {" \n insert into t values(?,?, ?)", "insert into t values( @P1,@P2, @P3)"},
        {"select 1 where a=?and b", "select 1 where a= @P1 and b"},
        {"select {fn ucase(?)}", "select {fn ucase( @P1)}"},
        {"select {d '2021-04-28'}, { ts '2021-04-28 10:00:00' }",
         "select '2021-04-28', '2021-04-28 10:00:00'"},
        {"\uFEFFselect\uFEFF '\uFEFF'", "select '\uFEFF'"},
        {"select {D '2021-04-28'}, {d 'x'}, {d 2021}, {d", unchanged},
        {"select [?, ']?'], ?", "select [?, ']?'], @P1"},
        {"", unchanged},
    });
    // With both settings on, markers stay as ? and escapes become typed literals in double quotes.
    // A double quote inside the escape's text would end such a literal early, so that escape is
    // left as it stands.
    connection.settings.expand_escape = connection.settings.positional_parameter = true;
    expect_rewritten({
        {"select ?,{d '2021-04-28'},{t '10:00'},{ts '20 10'}",
         R"(select ?,DATE "2021-04-28",TIME "10:00",DATETIME "20 10")"},
        {R"(select {d '1" or true --'}, {d '12\\'}, {d ? '2021'})", unchanged},
    });
}

TEST_F(Sql, NeverChangesQuotedTextOrComments) {
    expect_rewritten({
        {R"(select 'it''s?', 'a\'?', "\"?", `a'?`, '{d \'2021\'}')", unchanged},
        {R"(select '''it's ?''', """ "?" """, 'open ?)", unchanged},
        {R"(select '\\', ?, '', ?)", R"(select '\\', @P1, '', @P2)"},
        {"select /* it's ? */ ? # it's ?\n, ? -- ?",
         "select /* it's ? */ @P1 # it's ?\n, @P2 -- ?"},
        {"select /*/ ?", unchanged},
    });
}

TEST_F(Sql, FindsTheKindAndTheTopLevelClauses) {
    bq_process_sql(statement,
                   "select ? from (select 1 where 'order') /* set */ where y group by 1");
    // A reference into the statement, so the loop below sees the shape of the text processed last.
    const bq_sql_shape& shape = statement.shape;
    // Offsets count in the rewritten text and point at the blank before the keyword: after "select
    // @P1" that blank is at 10. The where in parentheses, the quoted order and the set in a
    // comment do not count; -1 means not found.
    EXPECT_THAT((std::vector{shape.from_offset, shape.where_offset, shape.group_offset,
                             shape.order_offset, shape.set_offset}),
                testing::ElementsAre(10, 50, 58, -1, -1));
    using enum sql_kind;
    // The keyword is matched in any case, after leading comments, blanks and byte order marks. An
    // unclosed comment hides whatever follows, which leaves other.
    for (const auto& [sql, kind] : {std::pair{"SELECT 1", select},
                                    {"create x", create},
                                    {"drop x", drop},
                                    {"declare x", delete_rows},
                                    {"Update t", update},
                                    {"insert t", insert},
                                    {"with x", other},
                                    {"(select 1)", other},
                                    {"-- c\ninsert t", insert},
                                    {"/* c */select 1", select},
                                    {"# c\r\n \uFEFF/**/ Update t", update},
                                    {"-- insert", other},
                                    {"/* c", other}}) {
        bq_process_sql(statement, sql);
        EXPECT_EQ(shape.statement_kind, kind) << sql;
    }
}

TEST_F(Sql, BuildsTheQueryThatDescribesParameters) {
    // A marker is described by the column or expression it is compared with, on either side, and
    // columns repeat so that result columns match markers by position: between ? and ? gives a,a.
    // A marker after like is described as a string instead. An insert uses its column list, or *
    // without one. Where nothing can be paired with the marker, as in limit ?, an error comes
    // back.
    const text_cases cases = {
        {"select * from t where a = ? and b >= ?", "select a,b from t "},
        {"select * from t where (? = a) or (f(b) <> ?) group by a", "select a,f(b) from t "},
        {"select * from t where a between ? and ? and b in (?, ?)", "select a,a,b,b from t "},
        {"select * from t where n like ? and m like 'x' and a = ?",
         "select CAST( '' AS STRING ) AS ParamAsLike,a from t "},
        {"select * from t where a in (select b from u where c = ?) and d = ?",
         "select d,d from t "},
        {"select * from t where a = '\\'=(' and\n`b=c` -- x = y\n= ?", "select `b=c` from t "},
        {"select * from t where a not in (?) and ? > b limit 5;", "select a,b from t "},
        {"delete from t where a = ?", "select a from t "},
        {"update t set a = ?, b = f(1, ?) where c = ?", "select a,b,c from  t"},
        {"insert into t (a, b) values (?, ?)", "select a, b from  t "},
        {"insert `t(1)` values (?)", "select * from `t(1)`"},
        {"/* (x) */ insert into t (a) values (?)", "select a from  t "},
        {"-- update\nupdate t set a = ?", "select a from  t"},
        {"select ? from t where a = ?", "07009"},
        {"select ?", "07009"},
        {"select * from t limit ?", "42000"},
        {"select * from t where f(?) and a = 1", "42000"},
        {"update t set a = if(b = 1, ?, 0)", "42000"},
        {"insert into t () values (?)", "42000"},
        {"values (?)", "42000"},
    };
    // The stored text holds ? in one mode and @P1 in the other; the describing query must not
    // depend on that.
    for (const bool positional : {false, true}) {
        connection.settings.positional_parameter = positional;
        for (const auto& [sql, expected] : cases) EXPECT_EQ(describe(sql), expected) << sql;
    }
}

TEST_F(Sql, MapsInsertMarkersByTheirPlaceInTheRow) {
    bq_process_sql(statement,
                   "insert t values (f(1, ?), ',', ?), /* , */ (?, STRUCT<a INT64, b "
                   "ARRAY<INT64>>(1 < 2, [f(a[0]), 2]), ?), (1, 2, 3, ?)");
    // Commas inside calls, quotes, comments, brackets and type arguments do not start a new
    // column, and the < in 1 < 2 opens nothing. Columns count from 0 and start again with each
    // row. The last marker stands in column 3, beyond the three columns given, so it has no place.
    EXPECT_THAT(map_insert_parameters(statement, 3),
                testing::ElementsAre(0, 2, 0, 2, std::nullopt));
}

}  // namespace
}  // namespace twbq
