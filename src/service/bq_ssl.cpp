/*
 * Runs TLS client sessions over a `bq_socket`, or inside another session when a proxy is in
 * between. The environment holds one OpenSSL context, made on first use under `ssl_mutex`, and
 * each handshake makes its own session from it, attaches a BIO, applies the connection's settings,
 * connects, and only then judges the certificate. OpenSSL's reads and writes come back through the
 * BIO callbacks to `socket_read` and `socket_send`, so the thread's wait bound holds for TLS as
 * well. OpenSSL's error queue belongs to the thread, so failures either post it or clear it.
 */
#include "service/bq_ssl.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <filesystem>

#include "runtime/bq_env.h"
#include "runtime/bq_err.h"
#include "runtime/bq_table.h"
#include "service/bq_wait.h"

namespace twbq {

using trust_store = c_ptr<X509_STORE, X509_STORE_free>;

// Shared by the sessions of one environment. A BIO keeps a plain pointer to `socket_method`, so
// this must outlive the sessions attached through it.
struct bq_ssl_context {
    c_ptr<BIO_METHOD, BIO_meth_free> socket_method;
    c_ptr<SSL_CTX, SSL_CTX_free> context;
    trust_store system_trust;  ///< Loaded by the first handshake that needs it.
};

namespace {

constexpr const error_description& cannot_connect = sqlstate::cannot_connect;

// `text` goes into the posted error, or into the trace when the failure is excused; `constant` is
// added in the trace only.
struct verify_failure {
    long id;
    const char* text;
    const char* constant = "";
};

/// The failures that "TrustServerCertificate" excuses.
constexpr verify_failure verify_failures[] = {
    {X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT, "self signed certificate"},
    {X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN, "self signed certificate in certificate chain",
     " (X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN)"},
    {X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, "unable to get local issuer certificate",
     " (X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY)"},
    {X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT, "unable to get issuer certificate",
     " (X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT)"},
    {X509_V_ERR_UNABLE_TO_DECRYPT_CERT_SIGNATURE, "unable to decrypt certificate's signature",
     " (X509_V_ERR_UNABLE_TO_DECRYPT_CERT_SIGNATURE)"},
    {X509_V_ERR_UNABLE_TO_DECODE_ISSUER_PUBLIC_KEY, "unable to decode issuer public key",
     " (X509_V_ERR_UNABLE_TO_DECODE_ISSUER_PUBLIC_KEY)"},
    {X509_V_ERR_CERT_SIGNATURE_FAILURE, "certificate signature failure",
     " (X509_V_ERR_CERT_SIGNATURE_FAILURE)"},
    {X509_V_ERR_CERT_NOT_YET_VALID, "certificate is not yet valid",
     " (X509_V_ERR_CERT_NOT_YET_VALID)"},
    {X509_V_ERR_CERT_HAS_EXPIRED, "certificate has expired", " (X509_V_ERR_CERT_HAS_EXPIRED)"},
    {X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD, "format error in certificate's notBefore field"},
    {X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD, "format error in certificate's notAfter field"},
    {X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE, "unable to verify the first certificate"},
    {X509_V_ERR_INVALID_CA, "invalid CA certificate"},
    {X509_V_ERR_PATH_LENGTH_EXCEEDED, "path length constraint exceeded"},
    {X509_V_ERR_INVALID_PURPOSE, "unsupported certificate purpose"},
    {X509_V_ERR_CERT_UNTRUSTED, "certificate not trusted"},
    {X509_V_ERR_CERT_REJECTED, "certificate rejected"},
    {X509_V_ERR_KEYUSAGE_NO_CERTSIGN, "key usage does not include certificate signing"},
};

// OpenSSL's own socket BIO would raise SIGPIPE in the host, so TLS goes through ours.
bq_socket& socket_of(BIO* bio) {
    // `attach` stored the address of the caller's `bq_socket`, so that object must neither move
    // nor die while the session is in use.
    return *static_cast<bq_socket*>(BIO_get_data(bio));
}

// All or nothing, since `socket_send` does the waiting itself. No retry flag is set, so OpenSSL
// takes -1 as final instead of asking for another try.
int write_bio(BIO* bio, const char* bytes, int size) {
    return socket_send(socket_of(bio), {bytes, static_cast<std::size_t>(size)}) ? size : -1;
}

int read_bio(BIO* bio, char* buffer, int size) {
    return static_cast<int>(socket_read(socket_of(bio), {buffer, static_cast<std::size_t>(size)}));
}

// OpenSSL flushes during the handshake and takes 0 for a failure. Nothing is buffered here, so a
// flush has succeeded at once; other commands get 0.
long control_bio(BIO*, int command, long, void*) {
    return command == BIO_CTRL_FLUSH;
}

/// The environment's context, made on first use; null when OpenSSL cannot make one.
bq_ssl_context* bq_ssl_init(bq_environment& environment) {
    // Held while the context is made, so that two connections logging in together do not each make
    // one.
    const std::lock_guard lock(environment.ssl_mutex);
    if (environment.ssl_context) return environment.ssl_context.get();

    auto made = std::make_unique<bq_ssl_context>();
    made->socket_method.reset(BIO_meth_new(BIO_TYPE_SOURCE_SINK, "twbq socket"));
    made->context.reset(SSL_CTX_new(TLS_client_method()));
    // Nothing has been stored yet, so the next handshake tries again.
    if (!made->socket_method || !made->context) return nullptr;
    BIO_meth_set_write(made->socket_method.get(), write_bio);
    BIO_meth_set_read(made->socket_method.get(), read_bio);
    BIO_meth_set_ctrl(made->socket_method.get(), control_bio);
    // With a quiet shutdown, no close alert is sent to the server.
    SSL_CTX_set_quiet_shutdown(made->context.get(), 1);
    SSL_CTX_set_options(made->context.get(), SSL_OP_DONT_INSERT_EMPTY_FRAGMENTS);
    SSL_CTX_set_default_passwd_cb(made->context.get(), no_pass_phrase);
    environment.ssl_context = make_opaque(std::move(made));
    return environment.ssl_context.get();
}

/// A store that cannot be made or read trusts nobody, and the verification then says so.
void use_system_trust(bq_environment& environment, SSL* session) {
    // Needs the context that `bq_ssl_init` has made. The lock covers the first load, and later
    // sessions reuse that store.
    const std::lock_guard lock(environment.ssl_mutex);
    trust_store& store = environment.ssl_context->system_trust;
    if (!store) {
        store.reset(X509_STORE_new());
        if (store) X509_STORE_set_default_paths(store.get());
    }
    // A set1 call takes a reference of its own, so the session and the environment share the
    // store.
    SSL_set1_verify_cert_store(session, store.get());
}

/// The store is the session's own: what one connection trusts must not reach the others.
SQLRETURN use_certificate_file(bq_handle_header& caller, SSL* session, const bq_string& path) {
    log_msg(caller, trace::detail, "Loading Certificate file '%S'", path);
    std::error_code ignored;
    // The error code keeps a missing path from throwing: it counts as a file, and the load below
    // then fails and is posted.
    const auto status = std::filesystem::status(path, ignored);
    const bool directory = std::filesystem::is_directory(status);
    log_msg(caller, trace::detail, "file %s, treating as %s",
            std::filesystem::exists(status) ? "found" : "not found",
            directory ? "directory" : "file");

    const trust_store store(X509_STORE_new());
    const auto load = directory ? X509_STORE_load_path : X509_STORE_load_file;
    // This store takes the place of the system's for the session, so only authorities from the
    // given path count. The local owner lets go on return, while the session keeps its reference.
    if (store && load(store.get(), path.c_str()) == 1 &&
        SSL_set1_verify_cert_store(session, store.get()) == 1) {
        return SQL_SUCCESS;
    }
    fail(caller, cannot_connect, "Loading Certificate file '%S' failed", path);
    return post_ssl_errors(caller);
}

// Must run before the handshake, which uses all of these. A certificate file is loaded even when
// the server is to be trusted; with that trust and no file, no store is set, and `verify_server`
// excuses the listed failures that follow.
SQLRETURN apply_settings(bq_handle_header& caller, const bq_settings& settings, SSL* session) {
    if (is_given(settings.certificate_file)) {
        if (use_certificate_file(caller, session, *settings.certificate_file) == SQL_ERROR) {
            return SQL_ERROR;
        }
    } else if (!settings.trust_server_certificate) {
        use_system_trust(extract_environment(caller), session);
    }
    // The list governs TLS 1.2 and older; OpenSSL sets the suites of TLS 1.3 through another call.
    if (is_given(settings.cypher)) {
        log_msg(caller, trace::detail, "Setting cypher list to '%s'", settings.cypher);
        if (SSL_set_cipher_list(session, settings.cypher->c_str()) != 1) {
            ERR_clear_error();
            return fail(caller, cannot_connect, "Setting cypher list to '%S' failed",
                        settings.cypher);
        }
    }
    if (const auto& key = settings.private_key_file; is_given(key)) {
        log_msg(caller, trace::detail, "Loading Private Key file '%S'", key);
        // A key under a pass phrase fails here, because `no_pass_phrase` declines to give one.
        if (SSL_use_PrivateKey_file(session, key->c_str(), SSL_FILETYPE_PEM) != 1) {
            fail(caller, cannot_connect, "Loading Private Key file '%S' failed", key);
            return post_ssl_errors(caller);
        }
    }
    return SQL_SUCCESS;
}

bool attach(SSL* session, const bq_ssl_context& shared, bq_socket& socket, SSL* outer) {
    // With `outer`, the new session's records travel as data of the proxy's session, which in turn
    // writes to the socket.
    BIO* bio = BIO_new(outer ? BIO_f_ssl() : shared.socket_method.get());
    if (!bio) return false;
    if (outer) {
        // BIO_NOCLOSE leaves `outer` to its owner, who must keep it alive longer than this
        // session.
        BIO_set_ssl(bio, outer, BIO_NOCLOSE);
    } else {
        BIO_set_data(bio, &socket);
        // OpenSSL refuses reads and writes on a BIO that is not marked as initialised.
        BIO_set_init(bio, 1);
    }
    // The session now owns the BIO. Given the same one for both directions, it takes a single
    // reference, so nothing is left to free here.
    SSL_set_bio(session, bio, bio);
    return true;
}

// Looks for IPv4 digits and dots only: one letter, hyphen or colon makes the host a name.
bool is_ip_address(const bq_string& host) {
    return std::ranges::all_of(host, [](char c) { return is_digit(c) || c == '.'; });
}

SQLRETURN run_handshake(bq_handle_header& caller, SSL* session) {
    // Leftovers from earlier calls on this thread would distort `SSL_get_error` and the errors
    // posted below.
    ERR_clear_error();
    errno = 0;
    const int result = SSL_connect(session);
    // Saved at once, since the calls that follow may change errno.
    const int error_number = errno;
    if (result == 1) {
        log_msg(caller, trace::detail, "Connected!!!");
        return SQL_SUCCESS;
    }
    const int status = SSL_get_error(session, result);
    try {
        // A cancel or time-out reaches OpenSSL as a mere -1 from the BIO. This turns it back into
        // `wait_stopped`, so that it is not reported as a failed TLS connection.
        check_waits();
    } catch (const wait_stopped&) {
        ERR_clear_error();  // The queue belongs to the host's thread.
        throw;
    }
    if (result == 0) {
        log_msg(caller, trace::error, "SSL Shutdown, reason %d", status);
    } else {
        log_msg(caller, trace::detail, "SSL connect status %d", status);
    }
    if (status == SSL_ERROR_SYSCALL) {
        log_msg(caller, trace::error, "Required SSL (unexpected status, syscall %d)", error_number);
        fail(caller, cannot_connect, "SSL connection failed in syscall (errno=%d%s)", error_number,
             error_number == ENOENT ? ", there may be no source of entropy on this system, "
                                      "consult OpenSSL documentation"
                                    : "");
    } else {
        log_msg(caller, trace::error, "Required SSL (unexpected status)");
        fail(caller, cannot_connect, "SSL connection failed");
    }
    return post_ssl_errors(caller);
}

// Addresses are compared with the certificate's IP entries and names with its DNS names. A server
// that showed no certificate matches nothing.
bool names_host(X509* certificate, const bq_string& host) {
    if (!certificate) return false;
    if (is_ip_address(host)) return X509_check_ip_asc(certificate, host.c_str(), 0) == 1;
    return X509_check_host(certificate, host.data(), host.size(), 0, nullptr) == 1;
}

// No verify mode is set, so a client handshake completes even with a bad certificate, and the
// decision falls here. `trusted` excuses the failures in the table and skips the host check, but a
// result outside the table, such as X509_V_ERR_CERT_REVOKED, still fails.
SQLRETURN verify_server(bq_handle_header& caller, SSL* session, const bq_string& host,
                        bool trusted) {
    if (const long result = SSL_get_verify_result(session); result != X509_V_OK) {
        const verify_failure* failure = find_row(verify_failures, result);
        if (!failure) {
            return fail(caller, cannot_connect, "SSL connection failed, verify cert returned %d",
                        result);
        }
        if (!trusted) return fail(caller, cannot_connect, "SSL Provider: %s", failure->text);
        log_msg(caller, trace::detail, "Connection was encrypted but %s%s", failure->text,
                failure->constant);
    }
    if (!trusted && !names_host(SSL_get0_peer_certificate(session), host)) {
        return fail(caller, cannot_connect, "SSL Provider: certificate does not match host '%S'",
                    host);
    }
    return SQL_SUCCESS;
}

}  // namespace

ssl_session bq_ssl_handshake(bq_handle_header& caller, const bq_string& host, bq_socket& socket,
                             SSL* outer) {
    log_msg(caller, trace::detail, "Starting SSL handshake");
    // Errors that the host's own use of OpenSSL left behind must not be posted as ours.
    ERR_clear_error();
    const bq_ssl_context* shared = bq_ssl_init(extract_environment(caller));
    if (!shared) {
        fail(caller, cannot_connect, "Required SSL (no ssl_info)");
        return nullptr;
    }
    ssl_session session(SSL_new(shared->context.get()));
    // The server name is sent for host names only, as TLS does not allow an IP address there. It
    // must be set before the handshake.
    if (!session || !attach(session.get(), *shared, socket, outer) ||
        (!is_ip_address(host) && SSL_set_tlsext_host_name(session.get(), host.c_str()) != 1)) {
        fail(caller, cannot_connect, "Required SSL (failed to allocate SSL)");
        return nullptr;
    }
    const bq_settings& settings = extract_connection(caller)->settings;
    // The order matters: settings shape the handshake, and the certificate is there to verify only
    // after it. On failure the session is freed along with its BIO, but the socket stays the
    // caller's.
    if (apply_settings(caller, settings, session.get()) == SQL_ERROR ||
        run_handshake(caller, session.get()) == SQL_ERROR ||
        verify_server(caller, session.get(), host, settings.trust_server_certificate) ==
            SQL_ERROR) {
        return nullptr;
    }
    char description[256] = "";
    // The description ends in a line break, hence the `trim`.
    SSL_CIPHER_description(SSL_get_current_cipher(session.get()), description, sizeof description);
    log_msg(caller, trace::detail, "SSL using cypher '%s'", trim(description));
    return session;
}

bool bq_ssl_send(SSL* session, std::string_view bytes) {
    std::size_t sent = 0;
    // Partial writes are not enabled, so success means that every byte was taken and `sent` needs
    // no check.
    if (SSL_write_ex(session, bytes.data(), bytes.size(), &sent) == 1) return true;
    ERR_clear_error();  // The queue belongs to the host's thread.
    return false;
}

// A failed read counts as the end when the peer closed the socket, as noted by `socket_read`, or
// sent a TLS close alert. Anything else, an ended wait included, gives -1.
std::ptrdiff_t bq_ssl_read(SSL* session, const bq_socket& socket, std::span<char> buffer) {
    std::size_t count = 0;
    if (SSL_read_ex(session, buffer.data(), buffer.size(), &count) == 1) {
        return static_cast<std::ptrdiff_t>(count);
    }
    // Many servers close without a TLS alert; whether the reply was whole is for HTTP to say.
    const bool closed = socket.at_end || (SSL_get_shutdown(session) & SSL_RECEIVED_SHUTDOWN);
    ERR_clear_error();
    return closed ? 0 : -1;
}

SQLRETURN post_ssl_errors(bq_handle_header& caller) {
    // Takes the oldest error first and empties the queue; the packed OpenSSL code becomes the
    // native error number.
    while (const unsigned long code = ERR_get_error()) {
        char text[256];
        ERR_error_string_n(code, text, sizeof text);
        log_msg(caller, trace::error, "SSL error '%s'", text);
        post_c_error(caller, cannot_connect, static_cast<SQLINTEGER>(code), "SSL error '%s'", text);
    }
    return SQL_ERROR;
}

int no_pass_phrase(char*, int, int, void*) {
    return -1;
}

}  // namespace twbq
