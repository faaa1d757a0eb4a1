#include "service/bq_service_account.h"

#include "runtime/bq_conn.h"
#include "runtime/bq_err.h"
#include "service/bq_base64.h"
#include "service/bq_crypto.h"
#include "service/bq_grant.h"

namespace twbq {
namespace {

constexpr json_int_t assertion_lifetime = 3600;

constexpr const char* public_members[] = {"type",
                                          "project_id",
                                          "private_key_id",
                                          "client_email",
                                          "client_id",
                                          "auth_uri",
                                          "token_uri",
                                          "auth_provider_x509_cert_url",
                                          "client_x509_cert_url"};

json_ptr load_key_file(bq_handle_header& caller, const bq_string& path) {
    log_msg(caller, trace::entry, "Connecting using key file '%S'", path);
    json_error_t error;
    json_ptr key = load_json_file(path.c_str(), error);
    if (!key) {
        log_msg(caller, trace::error, "Failed to Load '%S': %s", path, error.text);
        fail(caller, sqlstate::general, "SAKeyFile '%S' is not a service account key: %s", path,
             error.text);
        return nullptr;
    }
    log_msg(caller, trace::detail, "Loaded '%S'", path);
    for (const char* name : public_members) {
        if (const auto value = extract_json_string(key.get(), name)) {
            log_msg(caller, trace::detail, "%s: %s", name, *value);
        }
    }
    return key;
}

SQLRETURN check_key(bq_handle_header& caller, const json_t* key) {
    const std::string_view type = extract_json_string(key, "type").value_or("");
    if (!equals_nocase(type, "service_account")) {
        return fail_logged(
            caller, sqlstate::general,
            "Missing or unexpected type in SAKeyFile, expected 'service_account' got '%s'", type);
    }
    for (const char* name : {"client_email", "private_key", "token_uri"}) {
        if (!extract_json_string(key, name)) {
            return fail_logged(caller, sqlstate::general, "Missing %s in SAKeyFile", name);
        }
    }
    return SQL_SUCCESS;
}

std::optional<std::string> make_assertion(bq_handle_header& caller, const json_t* key) {
    const json_int_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    const json_ptr claims(json_pack("{sOss%sOsIsI}", "iss", json_object_get(key, "client_email"),
                                    "scope", oauth_scope.data(), oauth_scope.size(), "aud",
                                    json_object_get(key, "token_uri"), "exp",
                                    now + assertion_lifetime, "iat", now));
    if (!claims) {
        fail(caller, sqlstate::general, "Failed to create jwt_claim_json");
        return std::nullopt;
    }
    std::string claims_text;
    dump_json(claims.get(), claims_text);
    const std::string signed_text = bq_wprintf(
        "%s.%s", bq_base64url_enc(R"({"alg":"RS256","typ":"JWT"})"), bq_base64url_enc(claims_text));
    const auto signature =
        sign_rs256(caller, *extract_json_string(key, "private_key"), signed_text);
    if (!signature) return std::nullopt;
    return bq_wprintf("%s.%s", signed_text, bq_base64url_enc(*signature));
}

}  // namespace

SQLRETURN bq_oauth_get_access_token_sa(bq_handle_header& caller, bq_string& project) {
    const json_ptr key = load_key_file(caller, *extract_connection(caller)->settings.sa_key_file);
    if (!key || check_key(caller, key.get()) == SQL_ERROR) return SQL_ERROR;
    const auto assertion = make_assertion(caller, key.get());
    if (!assertion) return SQL_ERROR;
    project = extract_json_string(key.get(), "project_id").value_or("");
    return request_access_token(
        caller, grant_request(*extract_json_string(key.get(), "token_uri"),
                              {{"grant_type", "urn:ietf:params:oauth:grant-type:jwt-bearer"},
                               {"assertion", *assertion, true}}));
}

}  // namespace twbq
