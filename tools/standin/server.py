"""The life of a link: proxy, tunnel, TLS and exchanges, with the faults that scripts ask for."""

import functools
import gzip
import time

import wire
from errors import ApiError
from links import TlsSession
from service import HOSTS

PROXY_HOSTS = ("localhost",)
_STALLS = ("stall_headers", "stall_body")
_STALL_SECONDS = 10  # Then the link is cut: no script holds one for good.


class Server:
    def __init__(self, service, authority):
        self._service = service
        self._authority = authority

    def serve_proxy(self, link):
        self._proxy(link, link, None)

    def serve_tls_proxy(self, link):
        context = self._authority.context(PROXY_HOSTS, self._service.options.proxy_certificate)
        session = TlsSession(link, context)
        self._proxy(link, session, session.server_name)
        session.finish()

    def serve_directly(self, link):
        self._host(link, link, HOSTS)

    def _proxy(self, link, stream, server_name):
        target = self._converse(link, stream, server_name, self._service.answer_as_proxy)
        if target:
            self._host(link, stream, [target.removesuffix(":443")])

    def _host(self, link, stream, names):
        context = self._authority.context(HOSTS, self._service.options.certificate)
        session = TlsSession(stream, context, names)
        answer = functools.partial(self._service.answer_as_host, session.server_name)
        self._converse(link, session, session.server_name, answer)
        session.finish()

    def _converse(self, link, stream, server_name, answer):
        """Serves requests until the link is to close (None) or becomes a tunnel (its target)."""
        reader = wire.RequestReader(stream)
        while request := _next_request(reader, stream):
            script = self._service.receive(request, link.serial, server_name)
            if script.delay:
                time.sleep(script.delay)
            if script.raw is not None:
                stream.send(script.raw)
                break
            if script.flood:
                _flood(stream, script.flood)
                break
            reply = script.reply or answer(request)
            head, body, closing = _encode(request, reply, self._service.options, script.fault)
            if script.fault == "close_after":
                link.hold_back()
            _send(stream, head, body, script.fault)
            if closing:
                break
            if _opens_tunnel(request, reply):
                return request.target
        return None


def _next_request(reader, stream):
    try:
        return reader.read()
    except EOFError:
        return None
    except ApiError as error:
        reply = wire.error_reply(error)
        headers = reply.headers | {"Content-Length": len(reply.body), "Connection": "close"}
        stream.send(wire.encode_head(reply.status, headers) + reply.body)
        return None


_FLOOD_BYTES = 100_000_000  # Gone in seconds on loopback, and far past what any reader should take.
_FLOODS = {
    "status_line": (b"HTTP/1.1 200 ", b"x" * 65536),
    "header_line": (b"HTTP/1.1 200 OK\r\nX-Flood: ", b"x" * 65536),
    "challenges": (b"HTTP/1.1 407 Proxy Authentication Required\r\n",
                   b'Proxy-Authenticate: Basic realm="flood"\r\n' * 1600),
    "error_page": (b"HTTP/1.1 502 Bad Gateway\r\nTransfer-Encoding: chunked\r\n\r\n",
                   b"10000\r\n" + b"x" * 65536 + b"\r\n"),
}


def _flood(stream, kind):
    """Sends a reply whose head or error page goes on until _FLOOD_BYTES or the client leaves."""
    start, piece = _FLOODS[kind]
    stream.send(start)
    for _ in range(_FLOOD_BYTES // len(piece)):
        stream.send(piece)


def _opens_tunnel(request, reply):
    return request.method == "CONNECT" and reply.status // 100 == 2


def _encode(request, reply, options, fault):
    """Returns the reply's head and body as they travel, and whether the link closes after them."""
    headers, body, hang_up = {}, b"", reply.hang_up
    if not _opens_tunnel(request, reply):
        framing = reply.framing or options.framing
        if reply.status not in (204, 304):
            headers, body = _encode_body(request, reply, framing, options, fault)
        if framing == "close" or request.lists("connection", "close"):
            hang_up = "announced"
    if fault == "close_after":
        hang_up = "silent"
    if hang_up == "announced":
        headers["Connection"] = "close"
    head = wire.encode_head(reply.status, headers | reply.headers, options.lower_case_headers)
    return head, body, hang_up is not None


def _encode_body(request, reply, framing, options, fault):
    body, spoil = reply.body, fault == "bad_gzip"
    packed = spoil or (options.gzip and request.takes_gzip)
    if not (reply.gzipped and packed and not spoil):
        body = gzip.decompress(body) if reply.gzipped else body
        body = wire.compress(body, wrong_crc=spoil) if packed else body
    headers, body = wire.frame(body, framing)
    return ({"Content-Encoding": "gzip"} if packed else {}) | headers, body


def _send(stream, head, body, fault):
    status_line = head.index(b"\n") + 1
    in_headers = (status_line + len(head)) // 2 - 1
    cuts = {"cut_before": 0, "cut_headers": in_headers,
            "cut_body": len(head) + len(body) // 2 if body else in_headers,
            "stall_headers": len(head), "stall_body": len(head) + len(body) // 2}
    if data := (head + body)[:cuts.get(fault)]:
        stream.send(data)
    if fault in _STALLS:
        time.sleep(_STALL_SECONDS)
    if fault in cuts:
        raise ConnectionAbortedError  # Unwinds past every TLS layer, so none says goodbye.
