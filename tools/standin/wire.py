"""Strict HTTP/1.1: reading requests and encoding replies."""

import gzip
import http
import json
import re
from dataclasses import dataclass, field
from urllib.parse import parse_qsl

from errors import ApiError

JSON_TYPE = "application/json; charset=UTF-8"

_TOKEN = r"[!#$%&'*+.^_`|~0-9A-Za-z-]+"
_REQUEST_LINE = re.compile(rf"({_TOKEN}) ((?:[\w.~:/?@!$&'()*+,;=-]|%[0-9A-Fa-f]{{2}})+) HTTP/1\.1",
                           re.ASCII)
_HEADER_LINE = re.compile(rf"({_TOKEN}):([\t\x20-\x7e\x80-\xff]*)")
_TARGET = re.compile(r"(?:https://([^/?]*))?([^?]*)\??(.*)")
_LONGEST_LINE = 1 << 20
_CHUNK = 16384
_PHRASES = {status.value: status.phrase for status in http.HTTPStatus}
_PHRASES[499] = "Client Closed Request"


@dataclass
class Request:
    method: str
    target: str
    authority: str | None  # Only an absolute-form target has one.
    path: str
    query: dict
    headers: dict
    body: bytes

    def lists(self, header, word):
        """Whether a comma-separated header holds the word."""
        items = self.headers.get(header, "").lower().split(",")
        return word in (item.partition(";")[0].strip() for item in items)

    @property
    def takes_gzip(self):
        """The service compresses a reply only for a client whose user agent also asks for it."""
        return "gzip" in self.headers.get("user-agent", "") and self.lists("accept-encoding", "gzip")


@dataclass
class Reply:
    status: int
    body: bytes = b""
    headers: dict = field(default_factory=dict)  # A list as the value repeats the header.
    framing: str | None = None  # Overrides the option of that name.
    hang_up: str | None = None  # "announced" or "silent"
    gzipped: bool = False  # The body is compressed already.


def json_reply(value, status=200):
    body = json.dumps(value, ensure_ascii=False).encode()
    return Reply(status, body, {"Content-Type": JSON_TYPE})


def error_reply(error):
    reply = json_reply(error.body(), error.code)
    if error.code == 401:
        reply.headers["WWW-Authenticate"] = 'Bearer realm="https://accounts.google.com/"'
    return reply


def parse_form(text):
    try:
        pairs = parse_qsl(text, keep_blank_values=True, errors="strict")
    except ValueError:
        raise ApiError(400, "A parameter is not UTF-8.") from None
    if len(dict(pairs)) != len(pairs):
        raise ApiError(400, "A parameter is repeated.")
    return dict(pairs)


class RequestReader:
    def __init__(self, stream):
        self._stream = stream
        self._buffer = bytearray()

    def read(self):
        """Raises ApiError for a malformed request, and EOFError when the client has closed."""
        start = _REQUEST_LINE.fullmatch(self._line())
        if not start:
            raise ApiError(400, "Malformed request line.")
        method, target = start.groups()
        headers = self._headers()
        body = self._body(method, headers)
        authority, path, query = _TARGET.fullmatch(target).groups()
        if method != "CONNECT" and not path.startswith("/"):
            raise ApiError(400, "Malformed request target.")
        return Request(method, target, authority, path, parse_form(query), headers, body)

    def _headers(self):
        headers = {}
        while line := self._line():
            header = _HEADER_LINE.fullmatch(line)
            if not header:
                raise ApiError(400, "Malformed header line.")
            name, value = header[1].lower(), header[2].strip(" \t")
            # Joining also makes a second Host or Content-Length fail its later check.
            headers[name] = f"{headers[name]}, {value}" if name in headers else value
        return headers

    def _body(self, method, headers):
        if "transfer-encoding" in headers or (method == "POST" and "content-length" not in headers):
            raise ApiError(411, "The request needs a Content-Length header.")
        length = headers.get("content-length", "0")
        if not re.fullmatch(r"[0-9]{1,10}", length):
            raise ApiError(400, "Malformed Content-Length.")
        return self._take(int(length))

    def _line(self):
        while (end := self._buffer.find(b"\n")) < 0:
            if len(self._buffer) > _LONGEST_LINE:
                raise ApiError(400, "A line is too long.")
            self._fill()
        line = self._take(end + 1)
        if not line.endswith(b"\r\n"):
            raise ApiError(400, "A line does not end in CR LF.")
        return line[:-2].decode("latin-1")

    def _take(self, count):
        while len(self._buffer) < count:
            self._fill()
        taken = bytes(self._buffer[:count])
        del self._buffer[:count]
        return taken

    def _fill(self):
        data = self._stream.receive()
        if not data:
            raise EOFError
        self._buffer += data


def compress(body, wrong_crc=False):
    packed = bytearray(gzip.compress(body, compresslevel=1, mtime=0))
    if wrong_crc:
        packed[-8] ^= 0xFF
    return bytes(packed)


def frame(body, framing):
    """Returns the headers that announce the framing, and the framed body."""
    if framing == "length":
        return {"Content-Length": len(body)}, body
    if framing == "close":
        return {}, body
    # A tiny first chunk makes even the shortest reply span two, and splits the gzip header.
    chunks = [body[:3]] + [body[at:at + _CHUNK] for at in range(3, len(body), _CHUNK)]
    framed = b"".join(b"%x\r\n%b\r\n" % (len(chunk), chunk) for chunk in chunks if chunk)
    return {"Transfer-Encoding": "chunked"}, framed + b"0\r\n\r\n"


def encode_head(status, headers, lower_case=False):
    """Of headers whose names differ only in case, the last one counts."""
    lines = [f"HTTP/1.1 {status} {_PHRASES.get(status, 'Unknown')}"]
    for name in {name.lower(): name for name in headers}.values():
        values = headers[name] if isinstance(headers[name], list) else [headers[name]]
        lines += [f"{name.lower() if lower_case else name}: {value}" for value in values]
    return "\r\n".join([*lines, "", ""]).encode()
