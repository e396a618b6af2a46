"""Raw request lines to a running tool's remote interface, for the end-to-end tests and the
benchmark scripts that want the bytes on the wire without the Python client: a free port, a
connection retried while a program starts, and one connection that sends a line and reads its
reply line.
"""
import socket
import time


def free_port():
    """A TCP port on 127.0.0.1 that nothing listens on now."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def connect(port, timeout=60, pause=0.2):
    """A TCP connection to 127.0.0.1:port, tried again every `pause` seconds for `timeout`
    seconds while the program there starts. Small writes go out at once (no Nagle delay), so a
    request line is not held back waiting for the reply to the one before."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            sock = socket.create_connection(("127.0.0.1", port), timeout=5)
            break
        except OSError:
            if time.monotonic() > deadline:
                raise
            time.sleep(pause)
    sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return sock


class Remote:
    """One connection to the tool's remote interface, retried for `timeout` seconds (every
    `pause` seconds) while the tool starts."""

    def __init__(self, port, timeout=60, pause=0.2):
        self.sock = connect(port, timeout, pause)
        self.buffer = b""

    def request(self, line, timeout=30):
        """Sends `>line` CR and returns the reply line without its CR LF."""
        self.sock.settimeout(timeout)
        self.sock.sendall(b">" + line.encode("utf-8") + b"\r")
        while b"\r\n" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise ConnectionError("the tool closed the connection")
            self.buffer += chunk
        reply, self.buffer = self.buffer.split(b"\r\n", 1)
        return reply.decode("ascii", "replace")

    def wait_connected(self, timeout=90, pause=0.2):
        """Polls "Is Connected" every `pause` seconds until the tool has its controller."""
        deadline = time.monotonic() + timeout
        while self.request("Is Connected") != ">OK":
            if time.monotonic() > deadline:
                raise TimeoutError("the tool did not connect to its controller")
            time.sleep(pause)

    def close(self):
        self.sock.close()
