#!/usr/bin/env python3
"""Reply time of the remote interface, measured by a TCP client against the real tool.

Starts the simulated controller and the tool (offscreen, on TCP) from a build folder, waits for
the connection, then sends each request N times in two ways: back to back (each request right
after the reply to the one before, so it lands just after a cycle) and at random moments (a
random pause of 0 to --spread-ms before each, so most land while a cycle runs). It prints the
median, 99th percentile and longest reply time next to the tool's cycle and the goal, in two
classes: requests the tool answers from what it holds (goal: 5 ms at p99, however they arrive),
and requests that ask the controller. For the second class it also times a bare round trip of
the same controller request against a second simulated controller.

    python3 bench/remote/remote_latency.py --build build-bench-ci [--count 300] [--sim-delay MS]
                                           [--wire-time] [--spread-ms 150] [--seed 1]

A simulated controller on the loopback interface answers in tens of microseconds; a real one
takes a millisecond or more. --sim-delay holds every answer of both simulated controllers back
by MS milliseconds, for a round trip of that order (the cycle then takes longer as well);
--wire-time holds them back by the time their bytes take on a serial line at 1 Mbaud, as
`bench/remote/random_arrival.py` does on a pseudo-terminal and on TCP.

A request that needs no controller answer is answered at once, also inside the waits of a cycle
that runs; one that asks the controller waits for the cycle's remote step. A request whose work
the cycle does (a write, a read, a reset) is answered after the cycle that did it.

It also times the costliest line the limits allow: 64 exports, the first into an existing
configuration file of nearly 16 MiB (the files one line reads may hold 16 MiB together). All
of a line runs inside one cycle, so its reply time less two cycles is how long it held the
cycle from its next controller request.
"""
import argparse
import os
import random
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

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
GOAL_LOCAL_P99_MS = 5.0  # a request that needs no controller answer, however it arrives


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
    sock = connect(port)
    sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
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


def row(name, times, goal_p99=None, without_goal="(none)"):
    """One line of figures; with `goal_p99` the goal and whether the p99 held it."""
    p99 = percentile(times, 0.99)
    if goal_p99 is None:
        goal = f"{'(none)':>13}  {without_goal}"
    else:
        goal = f"{goal_p99:>13.1f}  {'holds' if p99 <= goal_p99 else 'MISSED'}"
    return f"{name:<15}{len(times):>7}{statistics.median(times):>11.2f}{p99:>9.2f}{max(times):>9.2f}{goal}"


HEADER = f"{'request':<15}{'count':>7}{'median ms':>11}{'p99 ms':>9}{'max ms':>9}{'goal p99 ms':>13}  verdict"


def time_requests(sock, buffer, requests, count, spread_ms, rng):
    """Reply times of each request; before each a random pause of 0 to `spread_ms` (0: none)."""
    results = {}
    for name, line in requests.items():
        times = []
        for _ in range(count):
            if spread_ms > 0:
                time.sleep(rng.uniform(0, spread_ms) / 1000)
            start = time.perf_counter()
            reply = exchange(sock, line, buffer)
            times.append((time.perf_counter() - start) * 1000)
            if "ERROR" in reply or "Error" in reply:
                sys.exit(f"{name}: unexpected reply {reply!r}")
        results[name] = times
    return results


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
    parser.add_argument("--sim-delay", type=int, default=0, help="ms every simulated answer is held back")
    parser.add_argument("--wire-time", action="store_true",
                        help="simulated answers held back by their wire time at 1 Mbaud")
    parser.add_argument("--spread-ms", type=float, default=150,
                        help="longest random pause before a request sent at a random moment")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()

    work = tempfile.mkdtemp()
    sim_port, remote_port = free_port(), free_port()
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", VKC_CONTROLLER_PORT=str(sim_port), HOME=work,
               XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_DATA_HOME=os.path.join(work, "data"))
    delay = ["--delay", str(args.sim_delay)] if args.sim_delay else []
    if args.wire_time:
        delay += ["--wire-time", "--initial-speed", "1000000"]
    sim = subprocess.Popen([os.path.join(args.build, "sim", "vkc-sim"), "--port", str(sim_port)] + delay,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    bare_port = free_port()
    bare_sim = subprocess.Popen([os.path.join(args.build, "sim", "vkc-sim"), "--port", str(bare_port)] + delay,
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
        print(f"cycle timer {CYCLE_TIMER_MS} ms; simulated answers held back {args.sim_delay} ms"
              f"{' and by their wire time at 1 Mbaud' if args.wire_time else ''}")
        rng = random.Random(args.seed)
        controller_lines = {name: line for name, (line, _, _) in CONTROLLER_REQUESTS.items()}
        for arrival, spread_ms in (("back to back", 0), (f"at random moments (pauses of 0 to {args.spread_ms:g} ms)",
                                                         args.spread_ms)):
            print(f"requests answered without the controller, {arrival}")
            print(HEADER)
            for name, times in time_requests(sock, buffer, LOCAL_REQUESTS, args.count, spread_ms, rng).items():
                print(row(name, times, GOAL_LOCAL_P99_MS))
            print(f"requests answered by the controller, {arrival}")
            print(HEADER)
            for name, times in time_requests(sock, buffer, controller_lines, args.count, spread_ms, rng).items():
                print(row(name, times, without_goal="waits for the cycle's remote step"))
        print("bare controller round trip (same request, second simulated controller)")
        print(HEADER)
        for name, (_, start, payload) in CONTROLLER_REQUESTS.items():
            print(row(name, controller_round_trips(bare_port, start, payload, args.count),
                      without_goal="the floor of the requests above"))
        print("a line of 64 exports, the first into a file of nearly 16 MiB")
        print(HEADER)
        print(row("64 exports", costliest_line(sock, buffer, work, max(3, args.count // 30)),
                  without_goal="bounds how long one line holds the cycle"))
    finally:
        for process in (tool, sim, bare_sim):
            process.terminate()
        for process in (tool, sim, bare_sim):
            process.wait(10)
        # The costliest line's files alone take 16 MiB.
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
