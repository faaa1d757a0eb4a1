#include "service/bq_rest.h"

#include <algorithm>

#include "runtime/bq_conn.h"
#include "runtime/bq_err.h"
#include "service/bq_oauth.h"
#include "service/bq_wait.h"

namespace twbq {
namespace {

constexpr std::string_view base_uri = "https://bigquery.googleapis.com/bigquery/v2";

/// Escaping does not help these: a server would resolve them to another resource.
bool is_unusable(std::string_view name) {
    return name.empty() || name == "." || name == "..";
}

bq_string refusal_text(const bq_response& response) {
    if (const auto fault = bq_response_decode_fault_reply(response)) {
        return bq_wprintf("error <%s: %s>", fault->code, fault->message);
    }
    return bq_wprintf("error connect <code:%03d [%s]>", response.status, response.reason);
}

bool excuse(excused_refusals* excused, int status) {
    if (!excused || !is_refusal(status) || !excused->excuses(status)) return false;
    excused->status = status;
    return true;
}

}  // namespace

std::optional<bq_string> rest_uri(bq_handle_header& caller, const rest_path& path) {
    bq_string uri(base_uri);
    for (const std::string_view name : path) {
        if (is_unusable(name)) {
            fail_logged(caller, sqlstate::general, "'%S' is not a valid name", name);
            return std::nullopt;
        }
        uri += '/';
        uri += to_rfc3986(name);
    }
    return uri;
}

std::optional<bq_response> call_service(bq_handle_header& caller, bq_request request) {
    bq_connection& connection = *extract_connection(caller);
    const bounded_waits waits(connection_bound(caller), bound_use::unless_bounded);
    const auto lock = lock_within_bound(connection.exchange_mutex);
    if (check_expiry(caller) == SQL_ERROR) return std::nullopt;
    request.authorization = current_authorization(connection);

    // The link goes back to the connection only after a whole reply, so whatever ends the
    // exchange early, an exception included, closes it.
    link_ptr link =
        connect_to_socket(caller, request.uri, sqlstate::cannot_connect, take_kept_link(caller));
    if (!link) return std::nullopt;
    auto response = exchange(caller, *link, request, true);
    if (response && !response->closes) {
        log_msg(caller, trace::detail, "Skip Close connection (Persisting)");
        connection.session.link = make_opaque(std::move(link));
    } else {
        disconnect_from_socket(caller, std::move(link));
    }
    return response;
}

SQLRETURN judge_reply(bq_handle_header& caller, const bq_response& response) {
    if (response.status == http_ok) return SQL_SUCCESS;
    if (is_refusal(response.status)) {
        return fail_logged(caller, sqlstate::general, "Unexpected response %s",
                           refusal_text(response));
    }
    return fail_logged(caller, sqlstate::general, "Unexpected response %d", response.status);
}

json_ptr decode_reply(bq_handle_header& caller, const char* decoder,
                      const std::optional<bq_response>& response) {
    if (!response || judge_reply(caller, *response) == SQL_ERROR) return nullptr;
    json_ptr document = parse_json_object(response->body);
    if (!document) {
        log_msg(caller, trace::error, "%s: failed to decode result", decoder);
        fail(caller, sqlstate::general, "General error: failed to decode result");
    }
    return document;
}

json_ptr execute_api_query(bq_handle_header& caller, const rest_path& path,
                           std::vector<bq_request_param> parameters, excused_refusals* excused) {
    // Nothing can bear such a name, which is what the service says with 404.
    if (std::ranges::any_of(path, is_unusable) && excuse(excused, 404)) return nullptr;
    const auto uri = rest_uri(caller, path);
    if (!uri) return nullptr;
    log_msg(caller, trace::detail, "execute_api_query( '%S' )", *uri);
    const auto response = call_service(caller, {http_method::get, *uri, std::move(parameters)});
    if (response && excuse(excused, response->status)) {
        log_msg(caller, trace::detail, "%s", refusal_text(*response));
        return nullptr;
    }
    return decode_reply(caller, "bq_extract_rs", response);
}

SQLRETURN read_pages(bq_handle_header& caller, const rest_path& path,
                     const std::vector<bq_request_param>& parameters, const json_visitor& visit,
                     excused_refusals* excused) {
    // Pages without end must not hold the call for longer than its time-out.
    const bounded_waits waits(connection_bound(caller), bound_use::unless_bounded);
    bq_string page_token;
    do {
        auto query = parameters;
        if (!page_token.empty()) query.push_back({"pageToken", page_token});
        const json_ptr page = execute_api_query(caller, path, std::move(query), excused);
        if (!page) return excused && excused->status != 0 ? SQL_NO_DATA : SQL_ERROR;
        if (const SQLRETURN result = visit(page.get()); result != SQL_SUCCESS) return result;
        page_token = extract_json_string(page.get(), "nextPageToken").value_or("");
    } while (!page_token.empty());
    return SQL_SUCCESS;
}

SQLRETURN read_listing(bq_handle_header& caller, const rest_path& path, const json_visitor& visit,
                       excused_refusals* excused) {
    const auto visit_elements = [&](const json_t* page) {
        const json_t* elements = json_object_getn(page, path.back().data(), path.back().size());
        SQLRETURN result = SQL_SUCCESS;
        for (std::size_t i = 0; i < json_array_size(elements) && result == SQL_SUCCESS; ++i) {
            result = visit(json_array_get(elements, i));
        }
        return result;
    };
    return read_pages(caller, path, {}, visit_elements, excused);
}

std::string_view project_id_of(const json_t* project) {
    // The entry's own "id" is opaque, and names the project only where the reference is missing.
    if (const json_t* reference = json_object_get(project, "projectReference")) {
        return json_text(json_object_get(reference, "projectId"));
    }
    return json_text(json_object_get(project, "id"));
}

std::string_view dataset_id_of(const json_t* dataset) {
    return json_text(json_object_get(json_object_get(dataset, "datasetReference"), "datasetId"));
}

std::string_view table_id_of(const json_t* table) {
    return json_text(json_object_get(json_object_get(table, "tableReference"), "tableId"));
}

}  // namespace twbq
