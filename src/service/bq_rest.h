#pragma once

#include "runtime/bq_json.h"
#include "service/bq_http.h"

namespace twbq {

/// The segments of a resource's path below the REST base URI. Each is escaped on its own, so no
/// name can reach into another resource.
using rest_path = std::vector<std::string_view>;

/// Nothing, after posting HY000, for a path with a name that cannot stand in one.
std::optional<bq_string> rest_uri(bq_handle_header& caller, const rest_path& path);

/// One authorised exchange on the connection's kept-open link. A request is never sent twice.
std::optional<bq_response> call_service(bq_handle_header& caller, bq_request request);

/// SQL_SUCCESS for status 200; any other status is posted.
SQLRETURN judge_reply(bq_handle_header& caller, const bq_response& response);

/// The document of a reply with status 200; null after posting why there is none.
json_ptr decode_reply(bq_handle_header& caller, const char* decoder,
                      const std::optional<bq_response>& response);

/// The refusals that a caller deals with itself: they are not posted, and `status` tells of them.
struct excused_refusals {
    bool (*excuses)(int status);
    int status = 0;
};

/// GETs a resource; null when that failed or was excused.
json_ptr execute_api_query(bq_handle_header& caller, const rest_path& path,
                           std::vector<bq_request_param> parameters, excused_refusals* excused);

/// Takes one element of a listing, or one page; anything but SQL_SUCCESS ends the reading.
using json_visitor = std::function<SQLRETURN(const json_t*)>;

/// Visits each page of a resource. Gives what ended the reading: SQL_SUCCESS after the last page,
/// SQL_NO_DATA for an excused refusal, SQL_ERROR, or the visitor's result.
SQLRETURN read_pages(bq_handle_header& caller, const rest_path& path,
                     const std::vector<bq_request_param>& parameters, const json_visitor& visit,
                     excused_refusals* excused);

/// Like `read_pages`, visiting the elements of the array that is named as the path's last segment.
SQLRETURN read_listing(bq_handle_header& caller, const rest_path& path, const json_visitor& visit,
                       excused_refusals* excused = nullptr);

/// The identifiers in the elements of the three listings; empty when missing.
std::string_view project_id_of(const json_t* project);
std::string_view dataset_id_of(const json_t* dataset);
std::string_view table_id_of(const json_t* table);

}  // namespace twbq
