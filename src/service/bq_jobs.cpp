#include "service/bq_jobs.h"

#include <algorithm>

#include "runtime/bq_conn.h"
#include "runtime/bq_err.h"
#include "service/bq_oauth.h"
#include "service/bq_replies.h"
#include "service/bq_rest.h"
#include "service/bq_wait.h"

namespace twbq {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

constexpr int page_size = 1000;
constexpr milliseconds poll_interval = 2s;
/// What is left of the time-out for the service's answer to travel back in.
constexpr milliseconds answer_margin = 2s;
constexpr std::int32_t largest_count = std::numeric_limits<std::int32_t>::max();

json_int_t timeout_ms(milliseconds wait) {
    return std::clamp<json_int_t>(wait.count(), 0, largest_count);
}

/// How long the service may hold a request, when the call has a time-out: its answer names the job,
/// and must arrive while there is time left, or the job could not be cancelled.
std::optional<json_int_t> service_patience() {
    const auto left = time_left();
    if (!left) return std::nullopt;
    return timeout_ms(*left - std::min(*left / 4, answer_margin));
}

json_ptr get_default_dataset(const bq_catalog& catalog) {
    json_ptr dataset = own_json(json_object());
    set_member(dataset.get(), "datasetId", make_json_string(catalog.dataset));
    if (!catalog.project_id.empty()) {
        set_member(dataset.get(), "projectId", make_json_string(catalog.project_id));
    }
    return dataset;
}

/// The members that a query and its dry run share.
json_ptr query_body(bq_statement& statement, json_ptr parameters) {
    const bq_settings& settings = statement.connection.settings;
    json_ptr body = own_json(json_pack(
        "{ss%sbs{sb}}", "query", statement.sql->data(), statement.sql->size(), "useLegacySql",
        settings.legacy_sql, "formatOptions", "useInt64Timestamp", settings.hp_timestamp));
    if (const bq_catalog catalog = working_catalog(statement.connection);
        !catalog.dataset.empty()) {
        set_member(body.get(), "defaultDataset", get_default_dataset(catalog));
    }
    if (parameters) set_member(body.get(), "queryParameters", std::move(parameters));
    return body;
}

json_ptr post_query(bq_statement& statement, const char* decoder, json_ptr body) {
    if (!statement.connection.connected) {
        fail(statement, sqlstate::cannot_connect, "The connection is not open");
        return nullptr;
    }
    const auto uri =
        rest_uri(statement, {"projects", statement.connection.session.home_project, "queries"});
    if (!uri) return nullptr;
    bq_request request{http_method::post, *uri};
    dump_json(body.get(), request.body);
    return decode_reply(statement, decoder, call_service(statement, std::move(request)));
}

void add_location(std::vector<bq_request_param>& parameters, const bq_job& job) {
    if (!job.job_location.empty()) parameters.push_back({"location", job.job_location});
}

/// Asks for the job's results: `leading` and `trailing` go around the job's location.
json_ptr get_results(bq_statement& statement, const char* decoder,
                     std::vector<bq_request_param> leading,
                     const std::optional<bq_request_param>& trailing) {
    const bq_job job = current_job(statement);
    const auto uri = rest_uri(statement, {"projects", job.job_pid, "queries", job.job_id});
    if (!uri) return nullptr;
    bq_request request{http_method::get, *uri, std::move(leading)};
    add_location(request.parameters, job);
    if (trailing) request.parameters.push_back(*trailing);
    // The form of timestamps is chosen by each request, not by the job.
    if (statement.connection.settings.hp_timestamp) {
        request.parameters.push_back({"formatOptions.useInt64Timestamp", "true"});
    }
    return decode_reply(statement, decoder, call_service(statement, std::move(request)));
}

/// Waits, but never past the deadline, and asks whether the job is complete.
json_ptr retry_query(bq_statement& statement) {
    pause(poll_interval);
    log_msg(statement, trace::detail, "retry_query");
    std::optional<bq_request_param> patience;
    if (const auto wait = service_patience()) patience = {"timeoutMs", bq_wprintf("%d", *wait)};
    return get_results(statement, "bq_extract_rs", {}, patience);
}

SQLRETURN cancel_query(bq_statement& statement, const bq_job& job) {
    log_msg(statement, trace::detail, "cancel_query");
    if (job.job_pid.empty() || job.job_id.empty()) {
        log_msg(statement, trace::detail, "cancel_query: no %s",
                job.job_pid.empty() ? "job_pid" : "job_id");
        return SQL_SUCCESS;
    }
    if (job.job_location.empty())
        log_msg(statement, trace::detail, "cancel_query: no job_location");
    const auto uri = rest_uri(statement, {"projects", job.job_pid, "jobs", job.job_id, "cancel"});
    if (!uri) return SQL_ERROR;
    bq_request request{.method = http_method::post,
                       .uri = *uri,
                       .authorization = current_authorization(statement.connection)};
    if (request.authorization.empty()) {
        return fail(statement, sqlstate::link_failure, "The connection is not open");
    }
    add_location(request.parameters, job);
    const auto response = exchange_once(statement, request, sqlstate::link_failure);
    if (!response) log_msg(statement, trace::error, "failed to connect");
    if (!response || judge_reply(statement, *response) == SQL_ERROR) return SQL_ERROR;
    return SQL_SUCCESS;
}

}  // namespace

SQLRETURN bq_execute_query(bq_statement& statement, json_ptr parameters) {
    log_msg(statement, trace::detail, "bq_execute_query");
    json_ptr body = query_body(statement, std::move(parameters));
    set_member(body.get(), "maxResults", own_json(json_integer(page_size)));
    if (const auto wait = service_patience()) {
        set_member(body.get(), "timeoutMs", own_json(json_integer(*wait)));
    }
    try {
        for (json_ptr reply = post_query(statement, "bq_extract_rs", std::move(body));;
             reply = retry_query(statement)) {
            const SQLRETURN result = reply ? bq_extract_rs(statement, std::move(reply)) : SQL_ERROR;
            if (result == SQL_SUCCESS) return SQL_SUCCESS;
            // The service answers the poll of a cancelled job with an error.
            if (result == SQL_ERROR && !statement.cancel_requested) return SQL_ERROR;
            check_waits();
        }
    } catch (const wait_stopped& stop) {
        log_msg(statement, trace::error, "%s", stop.cancelled ? "Query Canceled" : "Query Timeout");
        // What ended the call comes before anything that the cancel has to add.
        post_stop(statement, stop);
        bq_cancel(statement);  // A cancel may have come before the job was known.
        return SQL_ERROR;
    }
}

SQLRETURN bq_dry_run(bq_statement& statement, json_ptr parameters) {
    json_ptr body = query_body(statement, std::move(parameters));
    set_member(body.get(), "dryRun", own_json(json_true()));
    json_ptr reply = post_query(statement, "bq_extract_desc", std::move(body));
    if (!reply || bq_extract_desc(statement, std::move(reply)) != SQL_SUCCESS) return SQL_ERROR;
    return SQL_SUCCESS;
}

SQLRETURN read_next_page(bq_statement& statement) {
    if (!statement.page.page_token) return SQL_NO_DATA;
    trace_result(statement, "read_next_page");
    // Let go of the used page first, so that only one is ever held.
    statement.page.page_rows = statement.page.row_cells = nullptr;
    statement.page.page_doc.reset();

    json_ptr reply =
        get_results(statement, "bq_extract_next_rs", {{"pageToken", *statement.page.page_token}},
                    bq_request_param{"maxResults", bq_wprintf("%d", page_size)});
    return reply ? bq_extract_next_rs(statement, std::move(reply)) : SQL_ERROR;
}

SQLRETURN bq_cancel(bq_statement& statement) {
    bq_job job;
    {
        const std::lock_guard lock(statement.job_mutex);
        job = statement.job;
        if (job.job_complete || job.cancel_sent) return SQL_SUCCESS;
        // Until the job is known there is nothing to send, and a later cancel still sends it.
        statement.job.cancel_sent = !job.job_pid.empty() && !job.job_id.empty();
    }
    try {
        const bounded_waits waits(cancel_bound(statement));
        return cancel_query(statement, job);
    } catch (const wait_stopped& stop) {
        // Posted, not thrown: the call that cancels has an outcome of its own.
        post_stop(statement, stop);
        return SQL_SUCCESS_WITH_INFO;
    }
}

}  // namespace twbq
