#!/usr/bin/env python3
"""Reply time of the remote interface, measured by a TCP client against the real tool.

Starts the simulated controller and the tool (offscreen) from a build folder, waits for the
connection, then sends each request N times, one after the other, and prints the median and
99th percentile of the reply time next to the tool's cycle.

    python3 bench/remote/remote_latency.py --build build-release [--count 300]

A request is read in one cycle and answered in the next (the work it handed over has its turn
in between), so a request sent right after the previous reply takes about two cycles.

It also times the costliest line the limits allow: 64 exports, the first into an existing
configuration file of nearly 16 MiB (the files one line reads may hold 16 MiB together). All
of a line runs inside one cycle, so its reply time less two cycles is how long it held the
cycle from its next controller request.
"""
import argparse
import os
import socket
import statistics
import subprocess
import sys
import tempfile
import time

REQUESTS = {
    "Is Connected": "Is Connected",
    "Get Parameter": "Get Parameter|Monitor.CH1 Temperature Measurement.Object Temperature",
}
CYCLE_TIMER_MS = 100  # the cycle timer's interval while connected


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def connect(port, timeout=30):
    deadline = time.monotonic() + timeout
    while True:
        try:
            return socket.create_connection(("127.0.0.1", port), timeout=10)
        except OSError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.1)


def exchange(sock, line, buffer):
    sock.sendall(b">" + line.encode("ascii") + b"\r")
    while b"\r\n" not in buffer[0]:
        chunk = sock.recv(65536)
        if not chunk:
            raise ConnectionError("the tool closed the connection")
        buffer[0] += chunk
    reply, buffer[0] = buffer[0].split(b"\r\n", 1)
    return reply.decode("ascii")


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


def costliest_line(sock, buffer, work, count):
    large = os.path.join(work, "large.ini")
    content = bytearray(b"[OTHER_TOOL]\r\n")
    while len(content) < 16 * 1024 * 1024 - 64 * 1024:
        content += b"setting_%d=25.123\r\n" % len(content)
    news = [os.path.join(work, f"new{i}.ini") for i in range(1, 64)]
    line = "<".join(f"Export Config|{path}" for path in [large] + news)
    times = []
    # A slow (debug) build takes far longer than one ordinary reply.
    sock.settimeout(300)
    for _ in range(count):
        with open(large, "wb") as out:
            out.write(content)
        for path in news:
            if os.path.exists(path):
                os.remove(path)
        start = time.perf_counter()
        reply = exchange(sock, line, buffer)
        times.append((time.perf_counter() - start) * 1000)
        if reply != ">" + "<".join(["OK"] * 64):
            sys.exit(f"64 exports: unexpected reply {reply[:200]!r}")
    return times


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build-release")
    parser.add_argument("--count", type=int, default=300)
    args = parser.parse_args()

    work = tempfile.mkdtemp()
    sim_port, remote_port = free_port(), free_port()
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", VKC_CONTROLLER_PORT=str(sim_port), HOME=work,
               XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_DATA_HOME=os.path.join(work, "data"))
    sim = subprocess.Popen([os.path.join(args.build, "sim", "vkc-sim"), "--port", str(sim_port)],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    tool = subprocess.Popen([os.path.join(args.build, "app", "vkc-service"), "/IP", "127.0.0.1",
                             "/SeSoTCP_Interface", str(remote_port)], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        sock = connect(remote_port)
        buffer = [b""]
        deadline = time.monotonic() + 60
        while exchange(sock, "Is Connected", buffer) != ">OK":
            if time.monotonic() > deadline:
                sys.exit("the tool did not connect to the simulated controller")
            time.sleep(0.2)
        print(f"{'request':<15}{'count':>7}{'median ms':>11}{'p99 ms':>9}{'max ms':>9}")
        for name, line in REQUESTS.items():
            times = []
            for _ in range(args.count):
                start = time.perf_counter()
                exchange(sock, line, buffer)
                times.append((time.perf_counter() - start) * 1000)
            print(f"{name:<15}{len(times):>7}{statistics.median(times):>11.1f}{percentile(times, 0.99):>9.1f}"
                  f"{max(times):>9.1f}")
        times = costliest_line(sock, buffer, work, max(3, args.count // 30))
        print(f"{'64 exports':<15}{len(times):>7}{statistics.median(times):>11.1f}{percentile(times, 0.99):>9.1f}"
              f"{max(times):>9.1f}")
        print(f"cycle timer {CYCLE_TIMER_MS} ms; back-to-back requests take two cycles (read, then answer)")
    finally:
        tool.terminate()
        sim.terminate()
        tool.wait(10)
        sim.wait(10)


if __name__ == "__main__":
    main()
