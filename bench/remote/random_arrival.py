#!/usr/bin/env python3
"""Reply time of remote requests sent at random moments, against the real tool and a simulated
controller with wire time.

The simulated controller holds every answer back by the time its bytes take on a serial line
(`vkc-sim --wire-time`: 10 bits a byte, 1 Mbaud after the speed change), on a pseudo-terminal
(the tool on USB, the port named in VKC_EXTRA_SERIAL_PORTS) or on TCP (the tool with "/IP"). So
the cycle takes as long as it would against a real controller, and a request sent at a random
moment mostly lands while a cycle runs, not just after one (as requests sent back to back do).

Each request is sent --count times (500 at least for a verdict) after a random pause of 0 to
--spread-ms, in each of --runs runs (each with a fresh tool and simulated controller); every run
prints count, median, p99 and max of the reply times beside "goal p99 <= 5 ms: met" or "MISSED",
and the end says in how many runs the p99 was within the goal. The goal: a request that needs
no controller answer is answered within 5 ms at p99. Requests that ask the controller wait for
the cycle and have no goal here (their figure shows the cycle they wait for).

A reply time runs from the moment the request is sent to the moment its reply line reached the
driver's end of the connection, as the kernel stamped its arrival (SO_TIMESTAMPNS): that is when
the tool answered. On a busy machine the driver itself may wait milliseconds for a core before
it reads the reply; that wait is the driver's and not the tool's, and the last column shows the
p99 with it ("driver p99 ms").

    python3 bench/remote/random_arrival.py --build build-rel [--link pty|tcp|both] [--count 500] [--runs 3]
"""
import argparse
import os
import random
import socket
import statistics
import struct
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from tool_session import (Remote, free_port, percentile, scratch_folder, start_sim, start_tool, stop,  # noqa: E402
                          tool_env)

GOAL_P99_MS = 5.0
MIN_COUNT_FOR_VERDICT = 500
# Linux's receive time stamps in nanoseconds, of the clock time.time_ns() reads; the socket
# module does not name them.
SO_TIMESTAMPNS = 35
TOOL_ONLY = {
    "Is Connected": "Is Connected",
    "Get Parameter": "Get Parameter|Monitor.CH1 Temperature Measurement.Object Temperature",
    "Get Messages": "Get Messages",
}
ASKS_CONTROLLER = {
    "Read ZrComPar": "Read ZrComParameter|1000|1",
}


class StampedRemote(Remote):
    """The line client, with the kernel's time stamp of each reply's arrival."""

    def __init__(self, port, timeout=60, pause=0.2):
        super().__init__(port, timeout, pause)
        self.sock.setsockopt(socket.SOL_SOCKET, SO_TIMESTAMPNS, 1)

    def timed_request(self, line, timeout=30):
        """Sends `>line` CR; returns the reply line, the ms until it reached this end of the
        connection, and the ms until the driver had read it."""
        self.sock.settimeout(timeout)
        sent = time.time_ns()
        sent_here = time.perf_counter_ns()
        self.sock.sendall(b">" + line.encode("utf-8") + b"\r")
        arrived = None
        while b"\r\n" not in self.buffer:
            chunk, ancillary, _, _ = self.sock.recvmsg(65536, socket.CMSG_SPACE(16))
            if not chunk:
                raise ConnectionError("the tool closed the connection")
            for level, kind, data in ancillary:
                if level == socket.SOL_SOCKET and kind == SO_TIMESTAMPNS:
                    seconds, nanoseconds = struct.unpack("qq", data[:16])
                    arrived = seconds * 1_000_000_000 + nanoseconds
            self.buffer += chunk
        read_here = time.perf_counter_ns()
        if arrived is None:
            sys.exit("the kernel gave the reply no time stamp of its arrival")
        reply, self.buffer = self.buffer.split(b"\r\n", 1)
        return reply.decode("ascii", "replace"), (arrived - sent) / 1e6, (read_here - sent_here) / 1e6


def measure(client, line, count, spread_ms, rng):
    """Reply times of `count` requests: on arrival at the driver's socket, and as the driver read them."""
    times, read_times = [], []
    for _ in range(count):
        time.sleep(rng.uniform(0, spread_ms) / 1000)
        reply, arrived_ms, read_ms = client.timed_request(line)
        times.append(arrived_ms)
        read_times.append(read_ms)
        if "ERROR" in reply:
            sys.exit(f"{line}: unexpected reply {reply!r}")
    return times, read_times


def goal_met(times):
    """Whether a run's reply times meet the goal; None when they are too few to tell."""
    return None if len(times) < MIN_COUNT_FOR_VERDICT else percentile(times, 0.99) <= GOAL_P99_MS


def verdict(met):
    if met is None:
        return f"too few requests for the goal (at least {MIN_COUNT_FOR_VERDICT})"
    return f"goal p99 <= {GOAL_P99_MS:g} ms: {'met' if met else 'MISSED'}"


def session(build, link, run, count, spread_ms, seed):
    """One run on `link` with a fresh tool and simulated controller; returns, per request that
    needs no controller answer, whether the goal was met (None: too few requests)."""
    work = scratch_folder("vkc-arrival-")
    remote_port = free_port()
    env = tool_env(work)
    sim_options = ["--wire-time"]
    tool_arguments = ["/SeSoTCP_Interface", str(remote_port)]
    if link == "pty":
        tty = os.path.join(work, "tty")
        sim_options += ["--pty", tty]
        env["VKC_EXTRA_SERIAL_PORTS"] = tty
    else:
        sim_port = free_port()
        sim_options += ["--port", str(sim_port), "--initial-speed", "1000000"]
        env["VKC_CONTROLLER_PORT"] = str(sim_port)
        tool_arguments += ["/IP", "127.0.0.1"]
    sim = start_sim(build, *sim_options)
    time.sleep(0.3)
    tool = start_tool(build, tool_arguments, env)
    met = {}
    try:
        client = StampedRemote(remote_port)
        client.wait_connected(60, pause=0.05)
        time.sleep(1)  # past the first cycles after connecting
        rng = random.Random(seed + run)
        print(f"{link}, run {run + 1}: simulated controller with wire time; pauses of 0 to {spread_ms:g} ms "
              f"between requests")
        print(f"{'request':<15}{'count':>7}{'median ms':>11}{'p99 ms':>9}{'max ms':>9}{'driver p99 ms':>15}  verdict")

        def row(name, times, read_times, verdict_text):
            print(f"{name:<15}{len(times):>7}{statistics.median(times):>11.2f}{percentile(times, 0.99):>9.2f}"
                  f"{max(times):>9.2f}{percentile(read_times, 0.99):>15.2f}  {verdict_text}")

        for name, line in TOOL_ONLY.items():
            times, read_times = measure(client, line, count, spread_ms, rng)
            met[name] = goal_met(times)
            row(name, times, read_times, verdict(met[name]))
        for name, line in ASKS_CONTROLLER.items():
            times, read_times = measure(client, line, max(50, count // 5), spread_ms, rng)
            row(name, times, read_times, "no goal: waits for the cycle")
    finally:
        stop(tool, sim)
    return met


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build-rel")
    parser.add_argument("--link", choices=["pty", "tcp", "both"], default="both")
    parser.add_argument("--count", type=int, default=MIN_COUNT_FOR_VERDICT, help="requests of each kind per run")
    parser.add_argument("--runs", type=int, default=1, help="runs on each link, each with a fresh tool")
    parser.add_argument("--spread-ms", type=float, default=150, help="longest random pause before a request")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    if args.count < 1 or args.runs < 1:
        parser.error("--count and --runs must be at least 1")
    for link in (["pty", "tcp"] if args.link == "both" else [args.link]):
        runs = [session(args.build, link, run, args.count, args.spread_ms, args.seed) for run in range(args.runs)]
        for name in TOOL_ONLY:
            verdicts = [run[name] for run in runs]
            if None in verdicts:
                continue
            # Worded without the verdict's words: each run's line has said it already.
            print(f"{link}, {name}: p99 within {GOAL_P99_MS:g} ms in {sum(verdicts)} of {len(verdicts)} runs")


if __name__ == "__main__":
    main()
