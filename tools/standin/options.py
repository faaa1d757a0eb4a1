"""The switches that a test can set."""

from dataclasses import dataclass

from pki import CERTIFICATE_KINDS
from shapes import at_least


@dataclass(frozen=True)
class Options:
    token_lifetime: int = 3600
    list_page_size: int = 2
    max_page_rows: int | None = None
    pending_replies: int = 0  # -1 keeps a job pending until it is cancelled.
    hold_ms: int = 0
    certificate: str = "good"
    proxy_certificate: str = "good"
    proxy_auth: dict | None = None
    framing: str = "chunked"
    gzip: bool = True
    lower_case_headers: bool = False
    projects: list | None = None


OPTION_SHAPES = {
    "token_lifetime": at_least(0),
    "list_page_size": at_least(1),
    "max_page_rows": at_least(1),
    "pending_replies": at_least(-1),
    "hold_ms": at_least(0),
    "certificate": CERTIFICATE_KINDS,
    "proxy_certificate": CERTIFICATE_KINDS,
    "proxy_auth": {
        "challenges": [str],
        "one_header": bool,
        "user": str,
        "password": str,
        "qop": str,
        "algorithm": str,
        "nonce_length": at_least(1),
        "close": ("announced", "silent"),
    },
    "framing": ("chunked", "length", "close"),
    "gzip": bool,
    "lower_case_headers": bool,
    "projects": [str],
}
