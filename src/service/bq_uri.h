#pragma once

#include "runtime/bq_str.h"

namespace twbq {

struct bq_endpoint {
    bq_string host;
    int port;
};

constexpr int https_port = 443;

/// Nothing for a URI that is neither http nor https.
std::optional<bq_endpoint> bq_extract_host(std::string_view uri);

/// What follows the host, without the leading slash.
std::string_view bq_extract_path(std::string_view uri);

bq_string to_rfc3986(std::string_view text);
std::string from_rfc3986(std::string_view text);

}  // namespace twbq
