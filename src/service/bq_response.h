#pragma once

#include "runtime/bq_hand.h"
#include "service/bq_stream.h"

namespace twbq {

struct bq_response {
    int status = 0;
    bq_string reason;
    bool is_json = false;
    bool closes = false;                  ///< The link cannot carry another request.
    std::vector<std::string> challenges;  ///< The "Proxy-Authenticate" values.
    std::string body;
};

constexpr int http_ok = 200;

/// Only the body of a `plain` reply goes to the trace: a token reply holds secrets, and a proxy's
/// error page may quote the request.
enum class reply_kind { plain, confidential, tunnel };

/// Reads one reply to its very end; nothing when it is missing, cut short or does not inflate.
std::optional<bq_response> bq_response_read(bq_handle_header& caller, bq_stream& stream,
                                            reply_kind kind);

struct bq_fault_reply {
    bq_string code, message;
};

/// What an error reply says; nothing when its body is not JSON.
std::optional<bq_fault_reply> bq_response_decode_fault_reply(const bq_response& response);

}  // namespace twbq
