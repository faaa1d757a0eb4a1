"""What the proxy answers: CONNECT to the service's hosts, behind Basic or Digest if so set."""

import base64
import hashlib
import re
import secrets

from shapes import without_nulls
from wire import Reply

_REALM = "stand-in proxy, loopback"  # The comma trips a client that splits challenges naively.
_OPAQUE = "5ccc069c403ebaf9"
_DEFAULTS = {"challenges": ["Basic"], "one_header": False, "user": "", "password": "", "qop": None,
             "algorithm": None, "nonce_length": 32, "close": None}
_PARAMETER = re.compile(r'(\w+)=(?:"((?:[^"\\]|\\.)*)"|([^\s,"]+))\s*(?:,\s*|$)')


class Proxy:
    def __init__(self, hosts, known_secrets):
        self._targets = {f"{host}:443" for host in hosts}
        self._secrets = known_secrets
        self._nonces = set()

    def answer(self, request, auth):
        if request.method != "CONNECT":
            return _refusal(405)
        if auth is not None:
            auth = _DEFAULTS | without_nulls(auth)
            if not self._authorized(request, auth):
                return self._demand_credentials(auth)
        return Reply(200) if request.target in self._targets else _refusal(403)

    def _demand_credentials(self, auth):
        challenges = [self._challenge(scheme, auth) for scheme in auth["challenges"]]
        reply = _refusal(407)
        reply.headers["Proxy-Authenticate"] = (
            ", ".join(challenges) if auth["one_header"] else challenges)
        reply.hang_up = auth["close"]
        return reply

    def _challenge(self, scheme, auth):
        if scheme.lower() == "basic":
            return f'{scheme} realm="{_REALM}"'
        if scheme.lower() != "digest":
            return scheme
        nonce = secrets.token_hex(auth["nonce_length"])[:auth["nonce_length"]]
        self._nonces.add(nonce)
        text = f'{scheme} realm="{_REALM}", nonce="{nonce}", opaque="{_OPAQUE}"'
        if auth["qop"]:
            text += f', qop="{auth["qop"]}"'
        if auth["algorithm"]:
            text += f', algorithm={auth["algorithm"]}'
        return text

    def _authorized(self, request, auth):
        scheme, credentials = _authorization(request)
        if scheme not in map(str.lower, auth["challenges"]):
            return False
        if scheme == "basic":
            pair = f"{auth['user']}:{auth['password']}"
            return credentials == base64.b64encode(pair.encode()).decode()
        if scheme != "digest" or _PARAMETER.sub("", credentials):
            return False
        given = _parameters(credentials)
        return (self._answers_challenge(given, request, auth)
                and given.get("response") == self._digest(given, auth))

    def _answers_challenge(self, given, request, auth):
        echoed = {"username": auth["user"], "realm": _REALM, "opaque": _OPAQUE,
                  "uri": request.target}
        if auth["qop"]:
            protected = (given.get("qop") in re.split(r"\s*,\s*", auth["qop"])
                         and given.get("cnonce")
                         and re.fullmatch("[0-9a-f]{8}", given.get("nc", "")))
        else:
            protected = "qop" not in given
        algorithm = (auth["algorithm"] or "MD5").lower()
        return (protected and echoed.items() <= given.items() and given.get("nonce") in self._nonces
                and given.get("algorithm", "MD5").lower() == algorithm
                and algorithm in ("md5", "md5-sess"))

    def _digest(self, given, auth):
        nonce, cnonce, qop = given["nonce"], given.get("cnonce", ""), given.get("qop")
        ha1 = _md5(auth["user"], _REALM, auth["password"])
        self._secrets.add(ha1)
        if given.get("algorithm", "").lower() == "md5-sess":
            ha1 = _md5(ha1, nonce, cnonce)
            self._secrets.add(ha1)
        entity = [_md5("")] if qop == "auth-int" else []
        protection = [given["nc"], cnonce, qop] if qop else []
        return _md5(ha1, nonce, *protection, _md5("CONNECT", given["uri"], *entity))


def credential_in(request):
    """The Basic credential or Digest response that a request carries, right or wrong."""
    scheme, credentials = _authorization(request)
    return _parameters(credentials).get("response") if scheme == "digest" else credentials


def _authorization(request):
    value = request.headers.get("proxy-authorization", "")
    scheme, _, credentials = value.encode("latin-1").decode(errors="replace").partition(" ")
    return scheme.lower(), credentials.strip()


def _parameters(text):
    return {name.lower(): bare or re.sub(r"\\(.)", r"\1", quoted)
            for name, quoted, bare in _PARAMETER.findall(text)}


def _md5(*parts):
    return hashlib.md5(":".join(parts).encode()).hexdigest()


def _refusal(status):
    page = f"<html><body>The proxy answers {status}.</body></html>\n"
    return Reply(status, page.encode(), {"Content-Type": "text/html"}, framing="length")
