#pragma once

#include "runtime/bq_sqlstate.h"
#include "service/bq_link.h"
#include "service/bq_response.h"

namespace twbq {

struct bq_request_param {
    std::string_view name;
    bq_string value;
    bool secret = false;  ///< Kept out of the trace.
};

enum class http_method { get, post };

struct bq_request {
    http_method method;
    bq_string uri;
    std::vector<bq_request_param> parameters = {};
    std::string body = {};
    bq_string authorization = {};
    reply_kind reply = reply_kind::plain;
    bool form_body = false;  ///< The parameters go in the body, form-encoded, not in the URL.
};

/// A TLS link to the host of `uri`: `kept` if that is still good, else a new one, through the
/// connection's proxy when it has one. Failing that, null: the reason is posted, and "Failed to
/// connect" under the state `unreachable`.
link_ptr connect_to_socket(bq_handle_header& caller, std::string_view uri,
                           const error_description& unreachable, link_ptr kept = nullptr);

/// Sends the request once and reads its reply. Gives nothing after posting 08S01, and the link is
/// then of no further use.
std::optional<bq_response> exchange(bq_handle_header& caller, bq_link& link,
                                    const bq_request& request, bool keep_open);

/// One exchange on a link of its own.
std::optional<bq_response> exchange_once(bq_handle_header& caller, const bq_request& request,
                                         const error_description& unreachable);

/// Whether the status is one whose reply says what was wrong with the request.
constexpr bool is_refusal(int status) {
    return status >= 300 && status <= 499;
}

}  // namespace twbq
