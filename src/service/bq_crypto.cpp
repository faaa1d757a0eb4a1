/*
 * Wraps the OpenSSL calls for hashing, random text and RS256 signing. The first two share a
 * hexadecimal formatter and throw on failure, while signing posts its errors on the caller's
 * handle and gives nothing.
 */
#include "service/bq_crypto.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>

#include "runtime/bq_err.h"
#include "service/bq_ssl.h"

namespace twbq {
namespace {

// Two lower-case digits for each byte, leading zero included: 0x0A gives "0a", so 16 bytes make 32
// characters.
std::string to_hex(std::span<const unsigned char> bytes) {
    std::string text;
    for (const unsigned char byte : bytes) text += bq_wprintf("%02x", byte);
    return text;
}

}  // namespace

std::string md5_hex(std::string_view bytes) {
    unsigned char digest[16];
    if (EVP_Digest(bytes.data(), bytes.size(), digest, nullptr, EVP_md5(), nullptr) != 1) {
        throw std::runtime_error("MD5 is not available");
    }
    return to_hex(digest);
}

std::string random_hex() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no source of randomness");
    return to_hex(bytes);
}

std::optional<std::string> sign_rs256(bq_handle_header& caller, std::string_view private_key,
                                      std::string_view text) {
    // Posts the step that failed first and OpenSSL's own queued errors after it. Its result
    // converts to the function's empty return value.
    const auto failure = [&](const char* detail) {
        fail(caller, sqlstate::general, "%s", detail);
        post_ssl_errors(caller);
        return std::nullopt;
    };
    // OpenSSL keeps a queue of errors per thread; leftovers from earlier calls would otherwise be
    // posted as the reason for this failure.
    ERR_clear_error();
    // The BIO reads the caller's bytes in place, so `private_key` must stay alive until the key
    // has been parsed.
    const c_ptr<BIO, BIO_free> source(
        BIO_new_mem_buf(private_key.data(), static_cast<int>(private_key.size())));
    // Without a callback of its own, OpenSSL would ask for the pass phrase of an encrypted key on
    // the terminal.
    const c_ptr<EVP_PKEY, EVP_PKEY_free> key(
        source ? PEM_read_bio_PrivateKey(source.get(), nullptr, no_pass_phrase, nullptr) : nullptr);
    if (!key) {
        log_msg(caller, trace::error, "Failed to create read private key");
        return failure("Failed to read private key");
    }

    // This is the largest size a signature can have, 256 bytes for a 2048-bit RSA key; the string
    // is cut to the size actually written after signing.
    std::string signature(static_cast<std::size_t>(EVP_PKEY_get_size(key.get())), '\0');
    auto* out = reinterpret_cast<unsigned char*>(signature.data());
    unsigned size = 0;
    const c_ptr<EVP_MD_CTX, EVP_MD_CTX_free> digest(EVP_MD_CTX_new());
    if (!digest) return failure("Failed to allocate memory");
    if (EVP_SignInit(digest.get(), EVP_sha256()) != 1) return failure("EVP_SignInit Failed");
    if (EVP_SignUpdate(digest.get(), text.data(), text.size()) != 1) {
        return failure("EVP_SignUpdate Failed");
    }
    if (EVP_SignFinal(digest.get(), out, &size, key.get()) != 1) {
        return failure("EVP_SignFinal Failed");
    }
    signature.resize(size);
    return signature;
}

}  // namespace twbq
