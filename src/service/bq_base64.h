#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace twbq {

std::string bq_base64_enc(std::string_view bytes);

/// The URL-safe alphabet without padding, as a JWT has it.
std::string bq_base64url_enc(std::string_view bytes);

/// How many bytes a text stands for; nothing when its length is not that of Base64.
std::optional<std::size_t> calcDecodeLength(std::string_view text);

/// Fills `out` with the decoded bytes from `offset` on, touching only the text that holds them.
/// The range lies within `calcDecodeLength`. False when that text is not Base64.
bool bq_base64_dec(std::string_view text, std::size_t offset, std::span<char> out);

}  // namespace twbq
