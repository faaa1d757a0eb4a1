"""TCP links and the TLS sessions stacked on them. Both are streams: receive, send, finish."""

import contextlib
import itertools
import socket
import ssl
import threading
import time

_BLOCK = 65536


class Link:
    def __init__(self, connection, serial):
        self.serial = serial
        self.finished = threading.Event()
        self._socket = connection
        connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def receive(self):
        return self._socket.recv(_BLOCK)

    def send(self, data):
        self._socket.sendall(data)

    def hold_back(self):
        """Makes the next reply leave together with the close, so no request can slip between."""
        self._socket.setsockopt(socket.IPPROTO_TCP, socket.TCP_CORK, 1)

    def shut(self, direction):
        with contextlib.suppress(OSError):
            self._socket.shutdown(direction)

    def finish(self):
        self.shut(socket.SHUT_WR)
        self.finished.set()
        # Closing with unread input would reset the link and could destroy the last reply.
        with contextlib.suppress(OSError), self._socket:
            self._socket.settimeout(1)
            while self.receive():
                pass


class TlsSession:
    """The server's end of TLS over any stream, which may itself be a TlsSession."""

    def __init__(self, stream, context, names=None):
        """With `names`, the handshake is refused unless the client asks for one of them."""
        self.server_name = None
        self._stream = stream
        self._names = names
        self._incoming, self._outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
        self._tls = context.wrap_bio(self._incoming, self._outgoing, server_side=True)
        self._tls.check_name = self._check_name  # The context's SNI callback sees only _tls.
        self._pump(self._tls.do_handshake)

    def receive(self):
        try:
            return self._pump(lambda: self._tls.read(_BLOCK))
        except EOFError:
            return b""

    def send(self, data):
        self._pump(lambda: self._tls.write(data))

    def finish(self):
        """Sends close_notify, by which a client tells an orderly close from a cut."""
        with contextlib.suppress(ssl.SSLError):
            self._tls.unwrap()
        self._flush()

    def _check_name(self, name):
        self.server_name = name
        if self._names is not None and name not in self._names:
            return ssl.ALERT_DESCRIPTION_UNRECOGNIZED_NAME
        return None

    def _pump(self, operation):
        while True:
            try:
                return operation()
            except ssl.SSLWantReadError:
                pass
            finally:
                self._flush()
            data = self._stream.receive()
            if not data:
                raise EOFError
            self._incoming.write(data)

    def _flush(self):
        if self._outgoing.pending:
            self._stream.send(self._outgoing.read())


class Switchboard:
    """Accepts links on loopback ports and serves each in a thread of its own."""

    def __init__(self):
        self._open = set()
        self._serials = itertools.count(1)
        self._lock = threading.Lock()

    def listen(self, serve, port=0):
        listener = socket.create_server(("127.0.0.1", port), backlog=256)
        threading.Thread(target=self._accept, args=(listener, serve), daemon=True).start()
        return listener.getsockname()[1]

    def close_links(self):
        """An idle link sees the end of its input and closes in good order; a busy one is cut."""
        with self._lock:
            links = list(self._open)
        for link in links:
            link.shut(socket.SHUT_RD)
        deadline = time.monotonic() + 0.25
        for link in links:
            if not link.finished.wait(max(0, deadline - time.monotonic())):
                link.shut(socket.SHUT_RDWR)

    def _accept(self, listener, serve):
        while True:
            connection, _ = listener.accept()
            with self._lock:
                link = Link(connection, next(self._serials))
                self._open.add(link)
            threading.Thread(target=self._run, args=(link, serve), daemon=True).start()

    def _run(self, link, serve):
        try:
            serve(link)
        except (OSError, EOFError):
            pass  # The client went away or refused the certificate, or a script cut the link.
        finally:
            link.finish()
            with self._lock:
                self._open.discard(link)
