#pragma once

#include "runtime/bq_hand.h"

namespace twbq {

// These two throw when OpenSSL cannot serve them.
std::string md5_hex(std::string_view bytes);

/// 128 unguessable bits in hexadecimal.
std::string random_hex();

/// The RS256 signature of `text` under a PEM private key; nothing after posting why not.
std::optional<std::string> sign_rs256(bq_handle_header& caller, std::string_view private_key,
                                      std::string_view text);

}  // namespace twbq
