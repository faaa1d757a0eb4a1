/*
 * Reads a proxy's authentication challenges and works out the header value that answers one of
 * them. parse_challenges turns the header values into schemes with their parameters, and
 * answer_challenges looks for a Digest challenge without objection, then for a Basic one.
 * objection_to serves twice: to filter the challenges, and to word the error when none is left.
 * answer_digest relies on that filter, because it takes the result of choose_qop without testing
 * it.
 */
#include "service/bq_proxy_auth.h"

#include <algorithm>

#include "runtime/bq_conn.h"
#include "runtime/bq_err.h"
#include "service/bq_base64.h"
#include "service/bq_crypto.h"

namespace twbq {
namespace {

// '=' ends a name, which is how the parser tells a parameter from a scheme.
bool is_token_char(char c) {
    return !is_space(c) && c != ',' && c != '=';
}

// An unquoted value runs to the next comma and is trimmed. A quoted one may hold commas and ends
// at its closing quote or, if that is missing, at the end of the text.
std::string take_value(std::string_view& text) {
    if (!take(text, "\""))
        return std::string(trim(take_while(text, [](char c) { return c != ','; })));
    std::string value;
    while (!text.empty() && !take(text, "\"")) {
        // Drops the backslash of an escaped pair, so that a\"b is read as a"b. A backslash that is
        // the last character is kept as itself, which leaves text[0] valid in the next line.
        if (text.size() > 1) take(text, "\\");
        value += text[0];
        text.remove_prefix(1);
    }
    return value;
}

/// Control characters are left out, so that no value can end the header line.
std::string quoted(std::string_view value) {
    std::string text = "\"";
    for (const char c : value) {
        if (c == '"' || c == '\\') text += '\\';
        if (static_cast<unsigned char>(c) >= ' ') text += c;
    }
    return text + '"';
}

// A missing parameter and an empty one look the same here; where the difference matters, as for
// "opaque", ask the map itself.
std::string_view parameter(const proxy_challenge& challenge, const char* name) {
    const auto found = challenge.parameters.find(name);
    return found == challenge.parameters.end() ? std::string_view() : found->second;
}

/// The quality of protection to answer with: empty when none is asked, nothing when none is known.
std::optional<std::string_view> choose_qop(const proxy_challenge& challenge) {
    const auto offered = split_list(parameter(challenge, "qop"));
    if (offered.empty()) return "";
    // The order of this list decides, not the proxy's: an offer of "auth-int,auth" is answered
    // with "auth".
    for (const std::string_view known : {"auth", "auth-int"}) {
        if (std::ranges::count(offered, known) > 0) return known;
    }
    return std::nullopt;
}

/// Why the challenge cannot be answered; empty when it can.
bq_string objection_to(const proxy_challenge& challenge) {
    if (equals_nocase(challenge.scheme, "Basic")) return {};
    if (!equals_nocase(challenge.scheme, "Digest")) {
        return bq_wprintf("Proxy Auth: Unsupported Scheme >%s<", challenge.scheme);
    }
    const std::string_view algorithm = parameter(challenge, "algorithm");
    if (!algorithm.empty() && !equals_nocase(algorithm, "md5") &&
        !equals_nocase(algorithm, "md5-sess")) {
        return "Conection to proxy failed - unknown algorithm";
    }
    // An optional that holds an empty text still counts as true, so a challenge without "qop"
    // passes and only one with nothing but unknown values is refused.
    return choose_qop(challenge) ? "" : "Conection to proxy failed - unknown qop";
}

std::string answer_digest(bq_handle_header& caller, const proxy_challenge& challenge,
                          std::string_view user, std::string_view password, std::string_view uri) {
    const std::string_view realm = parameter(challenge, "realm");
    const std::string_view nonce = parameter(challenge, "nonce");
    const std::string_view algorithm = parameter(challenge, "algorithm");
    // Safe to dereference only for a challenge that objection_to lets pass.
    const std::string_view qop = *choose_qop(challenge);
    const std::string_view count = qop.empty() ? "" : "00000001";
    const std::string cnonce = random_hex();

    log_msg(caller, trace::detail, "Proxy Auth: Digest");
    for (const char* name : {"realm", "nonce", "qop", "algorithm"}) {
        log_msg(caller, trace::continuation, "%s: '%s'", name, parameter(challenge, name));
    }
    log_msg(caller, trace::continuation, "stale: %d", parameter(challenge, "stale") == "true");
    log_msg(caller, trace::continuation, "opaque: '%s'", parameter(challenge, "opaque"));
    log_msg(caller, trace::continuation, "uri: '%s'", uri);
    log_msg(caller, trace::continuation, "cnonce: '%s'", cnonce);
    log_msg(caller, trace::continuation, "ncount: %s", count);

    std::string ha1 = md5_hex(bq_wprintf("%s:%s:%s", user, realm, password));
    // The session variant hashes the first sum again together with both nonces.
    if (equals_nocase(algorithm, "md5-sess"))
        ha1 = md5_hex(bq_wprintf("%s:%s:%s", ha1, nonce, cnonce));
    // The method is part of the sum, so the result fits only a CONNECT for this `uri`. For
    // "auth-int" the hash of the body is added, and that is the hash of nothing, as the request
    // has no body.
    const std::string ha2 = md5_hex(
        bq_wprintf("CONNECT:%s%s", uri, qop == "auth-int" ? bq_wprintf(":%s", md5_hex("")) : ""));
    log_msg(caller, trace::continuation, "HA2: %s", ha2);
    // Without a qop the sum is the short form of three parts; with one, count, cnonce and qop go
    // in between, and the same three values have to be sent below for the proxy to repeat the sum.
    const std::string response =
        md5_hex(qop.empty() ? bq_wprintf("%s:%s:%s", ha1, nonce, ha2)
                            : bq_wprintf("%s:%s:%s:%s:%s:%s", ha1, nonce, count, cnonce, qop, ha2));

    std::string answer = bq_wprintf("Digest username=%s, realm=%s, nonce=%s, uri=%s, ",
                                    quoted(user), quoted(realm), quoted(nonce), quoted(uri));
    if (!algorithm.empty()) answer += bq_wprintf("algorithm=%s, ", algorithm);
    if (!qop.empty())
        answer += bq_wprintf("qop=%s, nc=%s, cnonce=%s, ", qop, count, quoted(cnonce));
    answer += "response=" + quoted(response);
    // Goes back whenever the proxy sent it, even if it was empty.
    if (challenge.parameters.contains("opaque")) {
        answer += ", opaque=" + quoted(parameter(challenge, "opaque"));
    }
    return answer;
}

}  // namespace

// A name followed by '=' is a parameter of the latest challenge, and one without it starts a new
// challenge. So `Digest realm="a", qop="auth", Basic realm="b"` gives Digest with realm and qop,
// then Basic with its own realm.
std::vector<proxy_challenge> parse_challenges(const std::vector<std::string>& values) {
    std::vector<proxy_challenge> challenges;
    for (std::string_view text : values) {
        while (!text.empty()) {
            take_while(text, [](char c) { return is_space(c) || c == ','; });
            std::string name(take_while(text, is_token_char));
            take_while(text, is_space);
            // Every round gets further: once blanks and commas are skipped, what is left is empty
            // or begins with a name or with '='. An empty name, as after a trailing comma, adds no
            // challenge.
            if (!take(text, "=")) {
                if (!name.empty()) challenges.push_back({name, {}});
                continue;
            }
            take_while(text, is_space);
            std::string value = take_value(text);
            std::ranges::transform(name, name.begin(), to_lower);
            // Parameters ahead of any scheme are dropped, and a repeated name keeps its last
            // value.
            if (!challenges.empty()) challenges.back().parameters[name] = std::move(value);
        }
    }
    return challenges;
}

std::optional<std::string> answer_challenges(bq_handle_header& caller,
                                             const std::vector<proxy_challenge>& challenges,
                                             std::string_view authority) {
    const bq_settings& settings = extract_connection(caller)->settings;
    // Only the first thing missing is reported. The password is tested just for being set, not
    // with is_given as the user name is.
    const char* missing = challenges.empty()               ? "Scheme"
                          : !is_given(settings.proxy_user) ? "username"
                          : !settings.proxy_password       ? "password"
                                                           : nullptr;
    if (missing) {
        fail(caller, sqlstate::cannot_connect, "Proxy Auth requested, but no %s", missing);
        return std::nullopt;
    }
    const std::string_view user = *settings.proxy_user, password = *settings.proxy_password;
    const auto offered = [&](std::string_view scheme) {
        return std::ranges::find_if(challenges, [&](const proxy_challenge& challenge) {
            return equals_nocase(challenge.scheme, scheme) && objection_to(challenge).empty();
        });
    };
    // Basic shows the password to anyone on the way, so it serves only when Digest cannot.
    if (const auto digest = offered("Digest"); digest != challenges.end()) {
        log_msg(caller, trace::detail, "Auth Scheme: %s", digest->scheme);
        return answer_digest(caller, *digest, user, password, authority);
    }
    if (const auto basic = offered("Basic"); basic != challenges.end()) {
        log_msg(caller, trace::detail, "Auth Scheme: %s", basic->scheme);
        log_msg(caller, trace::detail, "Basic Auth");
        return "Basic " + bq_base64_enc(bq_wprintf("%s:%s", user, password));
    }
    // The first challenge surely has an objection here: without one it would have been found by
    // one of the two searches above.
    fail(caller, sqlstate::cannot_connect, "%s", objection_to(challenges.front()));
    return std::nullopt;
}

}  // namespace twbq
