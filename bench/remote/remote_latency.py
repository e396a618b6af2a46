#!/usr/bin/env python3
"""Reply time of the remote interface, measured by a TCP client against the real tool.

Starts the simulated controller and the tool (offscreen) from a build folder, waits for the
connection, then sends each request N times, one after the other, and prints the median and
99th percentile of the reply time next to the tool's cycle, in two classes: requests the tool
answers from what it holds, and requests that ask the controller. For the second class it also
times a bare round trip of the same controller request against a second simulated controller.

    python3 bench/remote/remote_latency.py --build build-bench-ci [--count 300] [--sim-delay MS]

A simulated controller on the loopback interface answers in tens of microseconds; a real one
takes a millisecond or more. --sim-delay holds every answer of both simulated controllers back
by MS milliseconds, for a round trip of that order (the cycle then takes longer as well).

A request that arrives between cycles is answered at once; one that arrives while a cycle runs
waits for the cycle's end. A request whose work the cycle does (a write, a read, a reset) is
answered after the cycle that did it.

It also times the costliest line the limits allow: 64 exports, the first into an existing
configuration file of nearly 16 MiB (the files one line reads may hold 16 MiB together). All
of a line runs inside one cycle, so its reply time less two cycles is how long it held the
cycle from its next controller request.
"""
import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from tool_session import (Remote, connect, free_port, percentile, scratch_folder, start_sim, start_tool,  # noqa: E402
                          stop, tool_env)

# Answered from what the tool holds (a label's value, a flag, a button's state).
LOCAL_REQUESTS = {
    "Is Connected": "Is Connected",
    "Get Parameter": "Get Parameter|Monitor.CH1 Temperature Measurement.Object Temperature",
    "IsFlashReady": "IsFlashReady",
}
# Answered by one request to the controller each; the payload is that request, for the bare
# round trip.
CONTROLLER_REQUESTS = {
    "Read ZrComPar": ("Read ZrComParameter|1000|1", "#", "?VM03E801"),
    "JTAG RDP Get": ("JTAG RDP|Get RDP Level", "%", "?JT00"),
}
CYCLE_TIMER_MS = 100  # the cycle timer's interval while connected


def crc16_xmodem(data):
    crc = 0
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else crc << 1
            crc &= 0xFFFF
    return crc


def controller_round_trips(port, start, payload, count):
    """Times one request frame and its reply against a simulated controller, bare."""
    sock = connect(port, 30, 0.1)
    sock.settimeout(10)
    times = []
    for sequence in range(count):
        frame = f"{start}00{sequence & 0xFFFF:04X}{payload}".encode("ascii")
        frame += f"{crc16_xmodem(frame):04X}\r".encode("ascii")
        begin = time.perf_counter()
        sock.sendall(frame)
        answer = b""
        while not answer.endswith(b"\r"):
            chunk = sock.recv(4096)
            if not chunk:
                raise ConnectionError("the simulated controller closed the connection")
            answer += chunk
        times.append((time.perf_counter() - begin) * 1000)
        if not answer.startswith(b"!"):
            sys.exit(f"bare round trip: unexpected answer {answer!r}")
    sock.close()
    return times


def row(name, times):
    return (f"{name:<15}{len(times):>7}{statistics.median(times):>11.2f}{percentile(times, 0.99):>9.2f}"
            f"{max(times):>9.2f}")


HEADER = f"{'request':<15}{'count':>7}{'median ms':>11}{'p99 ms':>9}{'max ms':>9}"


def time_requests(remote, requests, count):
    for name, line in requests.items():
        times = []
        for _ in range(count):
            start = time.perf_counter()
            reply = remote.request(line, 10)
            times.append((time.perf_counter() - start) * 1000)
            if "ERROR" in reply or "Error" in reply:
                sys.exit(f"{name}: unexpected reply {reply!r}")
        print(row(name, times))


def costliest_line(remote, work, count):
    large = os.path.join(work, "large.ini")
    content = bytearray(b"[OTHER_TOOL]\r\n")
    while len(content) < 16 * 1024 * 1024 - 64 * 1024:
        content += b"setting_%d=25.123\r\n" % len(content)
    news = [os.path.join(work, f"new{i}.ini") for i in range(1, 64)]
    line = "<".join(f"Export Config|{path}" for path in [large] + news)
    times = []
    for _ in range(count):
        with open(large, "wb") as out:
            out.write(content)
        for path in news:
            if os.path.exists(path):
                os.remove(path)
        start = time.perf_counter()
        reply = remote.request(line, 300)  # a slow (debug) build takes far longer than one ordinary reply
        times.append((time.perf_counter() - start) * 1000)
        if reply != ">" + "<".join(["OK"] * 64):
            sys.exit(f"64 exports: unexpected reply {reply[:200]!r}")
    return times


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build-release")
    parser.add_argument("--count", type=int, default=300)
    parser.add_argument("--sim-delay", type=int, default=0, help="ms every simulated answer is held back")
    args = parser.parse_args()

    work = scratch_folder("vkc-latency-")
    sim_port, remote_port = free_port(), free_port()
    delay = ["--delay", str(args.sim_delay)] if args.sim_delay else []
    sim = start_sim(args.build, "--port", str(sim_port), *delay)
    bare_port = free_port()
    bare_sim = start_sim(args.build, "--port", str(bare_port), *delay)
    tool = start_tool(args.build, ["/IP", "127.0.0.1", "/SeSoTCP_Interface", str(remote_port)],
                      tool_env(work, VKC_CONTROLLER_PORT=str(sim_port)))
    try:
        remote = Remote(remote_port, timeout=30, pause=0.1)
        remote.wait_connected(60)
        print(f"cycle timer {CYCLE_TIMER_MS} ms; simulated answers held back {args.sim_delay} ms")
        print("requests answered without the controller")
        print(HEADER)
        time_requests(remote, LOCAL_REQUESTS, args.count)
        print("requests answered by the controller")
        print(HEADER)
        time_requests(remote, {name: line for name, (line, _, _) in CONTROLLER_REQUESTS.items()}, args.count)
        print("bare controller round trip (same request, second simulated controller)")
        print(HEADER)
        for name, (_, start, payload) in CONTROLLER_REQUESTS.items():
            print(row(name, controller_round_trips(bare_port, start, payload, args.count)))
        print("a line of 64 exports, the first into a file of nearly 16 MiB")
        print(HEADER)
        print(row("64 exports", costliest_line(remote, work, max(3, args.count // 30))))
    finally:
        stop(tool, sim, bare_sim)


if __name__ == "__main__":
    main()
