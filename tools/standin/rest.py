"""What the REST resources have in common: routes, query parameters and page tokens."""

import base64
import hashlib
import re
from urllib.parse import unquote

from errors import ApiError
from shapes import check

LOCATION = "EU"


def is_count(value):
    """An unsigned 32-bit number, which the service takes as a number or as digits."""
    return bool(re.fullmatch(r"[0-9]{1,10}", str(value))) and int(value) < 1 << 32


_FLAG = ("true", "false")
_EVERYWHERE = {"alt": ("json",), "prettyPrint": _FLAG}
_PAGING = {"maxResults": is_count, "pageToken": str}
_RESULTS = _PAGING | {"location": str, "timeoutMs": is_count, "startIndex": is_count,
                      "formatOptions.useInt64Timestamp": _FLAG}
_ROUTES = [
    ("projects", "GET", "projects", _PAGING),
    ("datasets", "GET", "projects/*/datasets", _PAGING | {"all": _FLAG}),
    ("tables", "GET", "projects/*/datasets/*/tables", _PAGING),
    ("table", "GET", "projects/*/datasets/*/tables/*", {"selectedFields": str}),
    ("query", "POST", "projects/*/queries", {}),
    ("results", "GET", "projects/*/queries/*", _RESULTS),
    ("cancel", "POST", "projects/*/jobs/*/cancel", {"location": str}),
]


def route(request):
    """Returns the resource that is asked for and the decoded names in its path."""
    for resource, method, path, parameters in _ROUTES:
        found = re.fullmatch("/bigquery/v2/" + path.replace("*", "([^/]+)"), request.path)
        if found and method == request.method:
            try:
                check(request.query, _EVERYWHERE | parameters, "query parameters")
            except ValueError as error:
                raise ApiError(400, str(error)) from None
            return resource, [unquote(name) for name in found.groups()]
    raise ApiError(404, f"The requested URL {request.path} was not found.")


def page_token(owner, offset):
    """Good for its owner only, and only when the client has percent-encoded it."""
    seal = base64.b64encode(hashlib.sha256(f"{owner}@{offset}".encode()).digest()[:10]).decode()
    return f"{offset:X}+/&{seal}"


def page_offset(owner, query, default=0):
    token = query.get("pageToken")
    if not token:
        return default
    digits = re.match("[0-9A-F]+", token)
    if not digits or token != page_token(owner, int(digits[0], 16)):
        raise ApiError(400, f"Invalid page token: {token}")
    return int(digits[0], 16)
