/*
 * Turns the service's JSON replies into the state of a statement: its job, its result columns, its
 * row counts and the page of rows it holds. bq_extract_desc only describes the columns,
 * bq_extract_rs takes the first reply of an execution, and bq_extract_next_rs takes each further
 * page. The first two return SQL_NO_DATA for a job that is not complete yet. Whether a reply
 * counts as a result set is decided in has_columns, and shows afterwards in whether the statement
 * has column records.
 */
#include "service/bq_replies.h"

#include "runtime/bq_err.h"
#include "runtime/bq_type_map.h"

namespace twbq {
namespace {

// A reply without the field counts as incomplete, whereas bq_extract_next_rs refuses only an
// explicit false.
bool is_complete(const json_t* reply) {
    return json_is_true(json_object_get(reply, "jobComplete"));
}

// Nothing is returned for an absent count, so callers can tell it from a zero.
std::optional<std::int64_t> count_in(const json_t* reply, const char* name) {
    const auto text = extract_json_string(reply, name);
    if (!text) return std::nullopt;
    return leading_integer(*text);
}

std::string_view page_token_of(const json_t* reply) {
    return json_text(json_object_get(reply, "pageToken"));
}

void store_job(bq_statement& statement, const json_t* reply) {
    const json_t* reference = json_object_get(reply, "jobReference");
    // bq_cancel may come from another thread, so the job is changed under its own mutex. Fields
    // that the reply lacks keep their earlier values.
    const std::lock_guard lock(statement.job_mutex);
    bq_job& job = statement.job;
    if (const auto text = extract_json_string(reference, "projectId")) job.job_pid = *text;
    if (const auto text = extract_json_string(reference, "location")) job.job_location = *text;
    if (const auto text = extract_json_string(reference, "jobId")) job.job_id = *text;
    job.job_complete |= is_complete(reply);  // Once complete, it stays so.
}

void trace_job(bq_statement& statement) {
    if (!traces(statement, trace::continuation)) return;
    // Works on a copy, so that the mutex need not be held while the trace is written.
    const bq_job job = current_job(statement);
    for (const auto& [name, value] : {std::pair{"projectId", job.job_pid},
                                      {"jobId", job.job_id},
                                      {"location", job.job_location}}) {
        if (value.empty()) continue;
        log_msg(statement, trace::continuation, "jobReference.%s '%s'", name, value);
    }
}

/// The first word is only a hint: a script may end in rows, and a MERGE comes with the schema of
/// its table.
bool has_columns(sql_kind kind, const json_t* reply) {
    // The order matters. Rows or a page token prove a result set whatever the statement's first
    // word was; next, a DML count rules one out even if a schema is there; only then does the kind
    // decide. A SELECT without rows therefore still gets its columns described.
    if (json_is_array(json_object_get(reply, "rows")) || !page_token_of(reply).empty()) return true;
    if (count_in(reply, "numDmlAffectedRows")) return false;
    return kind == sql_kind::select ||
           (kind == sql_kind::other && json_is_object(json_object_get(reply, "schema")));
}

SQLRETURN describe_columns(bq_statement& statement, const json_t* reply) {
    const json_t* schema = json_object_get(reply, "schema");
    const json_t* fields = json_object_get(schema, "fields");
    const std::size_t count = json_array_size(fields);
    const bool has_rows = json_array_size(json_object_get(reply, "rows")) > 0;
    // An empty schema passes as long as there are no rows, and leaves the statement without
    // columns. Rows that no column describes are an error.
    if (!json_is_object(schema) || (count == 0 && has_rows)) {
        log_msg(statement, trace::error, "bq_extract_desc: failed to extract schema");
        return fail(statement, sqlstate::general, "General error: failed to extract schema");
    }
    if (fields) {
        log_msg(statement, trace::detail, "bq_extract_desc: %d fields", count);
    } else {
        log_msg(statement, trace::error, "bq_extract_desc: no fields");
    }
    std::vector<bq_field> columns;
    columns.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const bq_schema_field field = read_schema_field(json_array_get(fields, i));
        log_msg(statement, trace::detail, "bq_extract_desc: field[ %d ]", i);
        log_msg(statement, trace::continuation, "name: %s", field.name);
        log_msg(statement, trace::continuation, "type: %s", field.type);
        log_msg(statement, trace::continuation, "mode: %s", field.mode);
        columns.push_back(setup_descriptor_fields(statement, i, field));
    }
    statement.ird.records = std::move(columns);
    return SQL_SUCCESS;
}

SQLRETURN describe(bq_statement& statement, const json_t* reply) {
    // Cleared first, so that neither a failure nor a reply without columns leaves the records of
    // an earlier statement behind.
    statement.ird.records.clear();
    if (has_columns(statement.shape.statement_kind, reply) &&
        describe_columns(statement, reply) == SQL_ERROR) {
        return SQL_ERROR;
    }
    statement.described = true;
    return SQL_SUCCESS;
}

void store_page(bq_statement& statement, json_ptr reply) {
    bq_result_page page;
    // A borrowed pointer into the reply. It stays valid because `page_doc` takes over the same
    // document below, and the two must be replaced together.
    page.page_rows = json_object_get(reply.get(), "rows");
    if (const auto token = page_token_of(reply.get()); !token.empty()) page.page_token = token;
    // A page that does not repeat the total keeps the one already known.
    statement.total_rows = count_in(reply.get(), "totalRows").value_or(statement.total_rows);
    statement.row_count = statement.total_rows;
    page.page_doc = std::move(reply);
    statement.page = std::move(page);
}

}  // namespace

SQLRETURN bq_extract_desc(bq_statement& statement, json_ptr reply) {
    return is_complete(reply.get()) ? describe(statement, reply.get()) : SQL_NO_DATA;
}

SQLRETURN bq_extract_rs(bq_statement& statement, json_ptr reply) {
    // Stored before the completeness check, so that a job still running is known by its id to
    // whoever waits for it or cancels it.
    store_job(statement, reply.get());
    if (!is_complete(reply.get())) return SQL_NO_DATA;
    if (describe(statement, reply.get()) == SQL_ERROR) return SQL_ERROR;

    if (statement.ird.records.empty()) {
        // Stays without a value when the reply has no DML count, which differs from 0 rows
        // affected.
        statement.row_count = count_in(reply.get(), "numDmlAffectedRows");
        log_msg(statement, trace::detail, "bq_extract_rs: numDmlAffectedRows %d,%d,%d",
                statement.row_count.value_or(0), statement.row_count.has_value(), true);
        trace_job(statement);
    } else {
        store_page(statement, std::move(reply));
        trace_result(statement, "bq_extract_rs");
    }
    return SQL_SUCCESS;
}

// All checks come before the first change, so a refused reply leaves the held page and the job as
// they were.
SQLRETURN bq_extract_next_rs(bq_statement& statement, json_ptr reply) {
    // Neither an unfinished reply nor a blank one may pass for the end while rows are owed.
    const bool blank = json_array_size(json_object_get(reply.get(), "rows")) == 0 &&
                       page_token_of(reply.get()).empty();
    // With row_number at 500 and a total of 1000, a reply with neither rows nor token is refused;
    // at 1000 the same reply is stored as an empty last page. The comparison is by value, whatever
    // the signs of the two types.
    if (json_is_false(json_object_get(reply.get(), "jobComplete")) ||
        (blank && std::cmp_less(statement.row_number, statement.total_rows))) {
        return fail_logged(statement, sqlstate::general,
                           "The reply does not hold the next page of the result");
    }
    store_job(statement, reply.get());
    store_page(statement, std::move(reply));
    trace_result(statement, "bq_extract_next_rs");
    return SQL_SUCCESS;
}

void trace_result(bq_statement& statement, const char* function) {
    const bq_result_page& page = statement.page;
    log_msg(statement, trace::detail, "%s: total row count %d", function, statement.total_rows);
    log_msg(statement, trace::continuation, "rows this page %d", json_array_size(page.page_rows));
    if (page.page_token) log_msg(statement, trace::continuation, "pageToken '%s'", page.page_token);
    trace_job(statement);
}

}  // namespace twbq
