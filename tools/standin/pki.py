"""Throw-away keys and certificates, made with the openssl command."""

import hashlib
import ssl
import subprocess
import threading
import time

CERTIFICATE_KINDS = ("good", "untrusted", "wrong_host", "expired")

_DAY = 86400
_NEW_EC_KEY = ("-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes")
_SHA256_DIGEST_INFO = bytes.fromhex("3031300d060960864801650304020105000420")

# "openssl ca" needs this much, but is the one way to set both dates in every OpenSSL 3.
_CONFIG = """\
[req]
distinguished_name = policy
[authority]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign
subjectKeyIdentifier = hash
[ca]
default_ca = issuer
[issuer]
database = issued.txt
new_certs_dir = .
rand_serial = yes
unique_subject = no
default_md = sha256
policy = policy
[policy]
commonName = supplied
"""


def _openssl(directory, *arguments, stdin=""):
    done = subprocess.run(["openssl", *arguments], cwd=directory, input=stdin, text=True,
                          capture_output=True, check=False)
    if done.returncode != 0:
        raise RuntimeError(f"openssl {arguments[0]} failed: {done.stderr}")
    return done.stdout


def _days_from_now(days):
    return time.strftime("%y%m%d%H%M%SZ", time.gmtime(time.time() + days * _DAY))


class Authority:
    """A CA that issues server certificates, sound or flawed, when they are first needed."""

    def __init__(self, directory):
        self._directory = directory
        self._contexts = {}
        self._lock = threading.Lock()
        directory.mkdir(mode=0o700, exist_ok=True)
        (directory / "openssl.cnf").write_text(_CONFIG)
        (directory / "issued.txt").write_text("")
        self.ca_file = directory / "ca.pem"
        self._make_root("ca")
        _openssl(directory, "req", "-config", "openssl.cnf", *_NEW_EC_KEY, "-subj", "/CN=Stand-in",
                 "-keyout", "server.key", "-out", "server.csr")

    def context(self, hosts, kind):
        with self._lock:
            if (hosts, kind) not in self._contexts:
                context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
                context.load_cert_chain(self._issue(hosts, kind), self._directory / "server.key")
                context.sni_callback = lambda session, name, _: session.check_name(name)
                self._contexts[hosts, kind] = context
            return self._contexts[hosts, kind]

    def _make_root(self, name):
        _openssl(self._directory, "req", "-config", "openssl.cnf", "-x509", *_NEW_EC_KEY,
                 "-extensions", "authority", "-subj", f"/CN=Stand-in {name}", "-days", "30",
                 "-keyout", f"{name}.key", "-out", f"{name}.pem")

    def _issue(self, hosts, kind):
        root = "ca"
        if kind == "untrusted":
            root = "stranger"
            self._make_root(root)
        names = ("elsewhere.invalid",) if kind == "wrong_host" else hosts
        (self._directory / "server.ext").write_text(
            "extendedKeyUsage = serverAuth\nauthorityKeyIdentifier = keyid\n"
            f"subjectAltName = {', '.join('DNS:' + name for name in names)}\n")
        _openssl(self._directory, "ca", "-config", "openssl.cnf", "-batch", "-notext",
                 "-cert", f"{root}.pem", "-keyfile", f"{root}.key", "-extfile", "server.ext",
                 "-startdate", _days_from_now(-2),
                 "-enddate", _days_from_now(-1 if kind == "expired" else 30),
                 "-in", "server.csr", "-out", "server.pem")
        return self._directory / "server.pem"


class RsaKey:
    """The service account's key."""

    _BYTES = 256
    _EXPONENT = 65537

    def __init__(self):
        # Three primes are found several times sooner than two, which keeps start-up short.
        self.pem = _openssl(None, "genpkey", "-algorithm", "RSA",
                            "-pkeyopt", f"rsa_keygen_bits:{self._BYTES * 8}",
                            "-pkeyopt", "rsa_keygen_primes:3")
        printed = _openssl(None, "rsa", "-noout", "-modulus", stdin=self.pem)
        self._modulus = int(printed.partition("=")[2], 16)

    def signed(self, message, signature):
        """Whether the signature is this key's RSASSA-PKCS1-v1_5 with SHA-256 of the message."""
        digest = b"\0" + _SHA256_DIGEST_INFO + hashlib.sha256(message).digest()
        expected = b"\0\1" + digest.rjust(self._BYTES - 2, b"\xff")
        opened = pow(int.from_bytes(signature), self._EXPONENT, self._modulus)
        return len(signature) == self._BYTES and opened.to_bytes(self._BYTES) == expected
