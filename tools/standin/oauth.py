"""The consent page, the token endpoint with its three grants, and the bearer check."""

import base64
import re
import secrets
import time
from urllib.parse import quote, urlencode

from errors import ApiError
from shapes import parse_json
from wire import json_reply, parse_form

CLIENT_ID = "standin-client"
CLIENT_SECRET = "standin-client-secret"

_AUTH_URI = "https://accounts.google.com/o/oauth2/auth"
_TOKEN_URI = "https://oauth2.googleapis.com/token"
_REDIRECT_URI = "http://localhost:8095"
_SCOPE = "https://www.googleapis.com/auth/bigquery"
_CLOCK_SKEW = 300
_LONGEST_ASSERTION_LIFE = 3900
_JWT = re.compile(r"(([\w-]+)\.([\w-]+))\.([\w-]+)", re.ASCII)


class _Refusal(Exception):
    def __init__(self, error, description, status=400):
        super().__init__(description)
        self.reply = json_reply({"error": error, "error_description": description}, status)


class OAuth:
    def __init__(self, key, project, known_secrets):
        self._key = key
        self._project = project
        self._account = f"standin@{project}.iam.gserviceaccount.com"
        self._secrets = known_secrets
        self._expiries = {}
        self._codes = {}  # Each to whether the user was asked for consent.
        self._consented = False  # The user has let the client in before.
        self._refresh_tokens = set()
        self.refresh_token = self._new_refresh_token()
        known_secrets.add(CLIENT_SECRET)

    def key_file(self):
        return {"type": "service_account", "project_id": self._project,
                "private_key_id": secrets.token_hex(20), "private_key": self._key.pem,
                "client_email": self._account, "client_id": "100000000000000000001",
                "auth_uri": _AUTH_URI, "token_uri": _TOKEN_URI}

    def authorize(self, url):
        """Consents as the user would; returns the target that the browser is sent to."""
        address, _, query = url.partition("?")
        given = parse_form(query)
        if address != _AUTH_URI:
            raise ValueError(f"the consent page is {_AUTH_URI}, not {address}")
        expected = {"client_id": CLIENT_ID, "redirect_uri": _REDIRECT_URI, "scope": _SCOPE,
                    "response_type": "code", "access_type": "offline"}
        for name, value in expected.items():
            if given.get(name) != value:
                raise ValueError(f"{name} must be {value!r}, not {given.get(name)!r}")
        # The user is asked for consent on the first login, and later only when the client asks.
        asked = "consent" in _prompts(given) or not self._consented
        self._consented = True
        code = self._new_secret("4/code")
        self._codes[code] = asked
        state = {"state": given["state"]} if "state" in given else {}
        return "/?" + urlencode(state | {"code": code, "scope": _SCOPE}, quote_via=quote)

    def answer(self, request, lifetime):
        if (request.method, request.path) != ("POST", "/token"):
            raise ApiError(404, f"The requested URL {request.path} was not found.")
        try:
            extras = self._grant(_parameters(request))
        except _Refusal as refusal:
            return refusal.reply
        token = self._new_secret("access")
        self._expiries[token] = time.monotonic() + lifetime
        return json_reply({"access_token": token, "expires_in": lifetime, **extras,
                           "token_type": "Bearer"})

    def check_bearer(self, request):
        if "authorization" not in request.headers:
            raise ApiError(401, "Request is missing required authentication credential.",
                           "required")
        scheme, _, token = request.headers["authorization"].partition(" ")
        if scheme.lower() != "bearer" or self._expiries.get(token, 0) <= time.monotonic():
            raise ApiError(401, "Request had invalid authentication credentials.")

    def _grant(self, given):
        """Checks the grant; returns what its reply holds beside the access token."""
        grants = {"refresh_token": self._refresh, "authorization_code": self._exchange_code,
                  "urn:ietf:params:oauth:grant-type:jwt-bearer": self._accept_assertion}
        name = given.get("grant_type", "")
        if name not in grants:
            raise _Refusal("unsupported_grant_type", f"Invalid grant_type: {name}")
        return grants[name](given)

    def _refresh(self, given):
        _check_client(given)
        if _required(given, "refresh_token") not in self._refresh_tokens:
            raise _Refusal("invalid_grant", "Token has been expired or revoked.")
        return {"scope": _SCOPE}

    def _exchange_code(self, given):
        _check_client(given)
        if _required(given, "redirect_uri") != _REDIRECT_URI:
            raise _Refusal("redirect_uri_mismatch", "Bad Request")
        if _required(given, "code") not in self._codes:
            raise _Refusal("invalid_grant", "Malformed auth code.")
        # Only a login that asked for consent hands out a refresh token.
        if self._codes.pop(given["code"]):
            return {"refresh_token": self._new_refresh_token(), "scope": _SCOPE}
        return {"scope": _SCOPE}

    def _accept_assertion(self, given):
        claims = self._verified_claims(_required(given, "assertion"))
        if claims.get("iss") != self._account:
            raise _Refusal("invalid_grant", "Invalid grant: account not found")
        if claims.get("aud") != _TOKEN_URI:
            raise _Refusal("invalid_grant", "Invalid JWT: Failed audience check.")
        if _SCOPE not in str(claims.get("scope")).split(" "):
            raise _Refusal("invalid_scope", "Invalid OAuth scope or ID token audience provided.")
        if not _is_timely(claims.get("iat"), claims.get("exp")):
            raise _Refusal("invalid_grant", "Invalid JWT: Token must be a short-lived token "
                                            "(60 minutes) and in a reasonable timeframe.")
        return {}

    def _verified_claims(self, assertion):
        try:
            signed, header, claims, signature = _JWT.fullmatch(assertion).groups()
            algorithm = parse_json(_decode(header)).get("alg")
            if algorithm == "RS256" and self._key.signed(signed.encode(), _decode(signature)):
                return dict(parse_json(_decode(claims)).items())
        except (AttributeError, ValueError):
            raise _Refusal("invalid_request", "Malformed assertion.") from None
        raise _Refusal("invalid_grant", "Invalid JWT Signature.")

    def _new_refresh_token(self):
        token = self._new_secret("1//refresh")
        self._refresh_tokens.add(token)
        return token

    def _new_secret(self, prefix):
        secret = f"{prefix}-{secrets.token_urlsafe(36)}"
        self._secrets.add(secret)
        return secret


def assertion_in(request):
    """The assertion that a request carries, right or wrong."""
    in_body = re.search(rb"(?:^|&)assertion=([\w.-]+)", request.body[:65536])
    return in_body[1].decode() if in_body else request.query.get("assertion")


def _parameters(request):
    """A grant travels in a form body only: a secret in the URL would be logged on its way."""
    if request.query:
        raise _Refusal("invalid_request", "Parameters must be sent in the request body.")
    if request.lists("content-type", "application/x-www-form-urlencoded"):
        return parse_form(request.body.decode("latin-1"))
    return {}


def _prompts(given):
    """The words of the address's prompt, which the older approval_prompt may not stand beside."""
    if "prompt" not in given:
        return set()
    if "approval_prompt" in given:
        raise ValueError("Conflict params: approval_prompt and prompt")
    words = set(given["prompt"].split(" "))
    if not words <= {"none", "consent", "select_account"} or ("none" in words and len(words) > 1):
        raise ValueError(f"Invalid prompt: {given['prompt']}")
    return words


def _required(given, name):
    if not given.get(name):
        raise _Refusal("invalid_request", f"Missing required parameter: {name}")
    return given[name]


def _check_client(given):
    if _required(given, "client_id") != CLIENT_ID:
        raise _Refusal("invalid_client", "The OAuth client was not found.", 401)
    if _required(given, "client_secret") != CLIENT_SECRET:
        raise _Refusal("invalid_client", "Unauthorized", 401)


def _is_timely(issued, expires):
    return (isinstance(issued, int) and isinstance(expires, int)
            and issued - _CLOCK_SKEW <= time.time() < expires <= issued + _LONGEST_ASSERTION_LIFE)


def _decode(part):
    return base64.urlsafe_b64decode(part + "=" * (-len(part) % 4))
