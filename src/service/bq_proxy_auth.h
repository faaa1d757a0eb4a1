#pragma once

#include <map>

#include "runtime/bq_hand.h"

namespace twbq {

struct proxy_challenge {
    std::string scheme;
    std::map<std::string, std::string> parameters;  ///< By lower-case name.
};

/// Every challenge of the "Proxy-Authenticate" values, in order; one value may hold several.
std::vector<proxy_challenge> parse_challenges(const std::vector<std::string>& values);

/// The "Proxy-Authorization" value that answers a supported Digest challenge to a CONNECT for
/// `authority`, or failing that a Basic one; nothing after posting 08001.
std::optional<std::string> answer_challenges(bq_handle_header& caller,
                                             const std::vector<proxy_challenge>& challenges,
                                             std::string_view authority);

}  // namespace twbq
