#!/usr/bin/env python3
"""Start-up time of the tool: from the process start until "Is Connected" answers OK.

Two cases, each run --runs times with a fresh simulated controller and a fresh copy of the tool
(offscreen), every copy in its own folder and on its own free ports:

  tcp  the controller on TCP (`vkc-sim --port N`), the tool started with "/IP 127.0.0.1";
  pty  the controller on a pseudo-terminal with wire time (`vkc-sim --pty PATH --wire-time`,
       57600 baud until the speed change, then 1 Mbaud), the tool on USB with the port named in
       VKC_EXTRA_SERIAL_PORTS; the wire time of the requests up to the answer is summed from the
       simulator's frame log (10 bits a byte at the speed of the moment).

A client connects to the remote interface as soon as it listens and asks "Is Connected" again
and again; the time of the first "OK" counts. Prints median and p99 of every case beside its goal:
OK within 0.6 s over TCP, within the wire time plus 0.5 s over the pseudo-terminal.

    python3 bench/app/startup.py --build build-rel [--runs 20] [--case tcp|pty|both] [--tool-args ...]
"""
import argparse
import os
import re
import socket
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from tool_session import (Remote, free_port, percentile, scratch_folder, start_sim, start_tool, stop,  # noqa: E402
                          tool_env)

TCP_GOAL_S = 0.6
PTY_GOAL_OVER_WIRE_S = 0.5
INITIAL_BAUD = 57600
HIGH_BAUD = 1000000
FRAME_LINE = re.compile(r"^\s*([0-9.]+) (<-|->) (.*)$")


def median(values):
    ordered = sorted(values)
    n = len(ordered)
    return ordered[n // 2] if n % 2 else (ordered[n // 2 - 1] + ordered[n // 2]) / 2


def time_to_ok(remote_port, started, limit_s=60):
    """Seconds from `started` until "Is Connected" answers OK."""
    remote = Remote(remote_port, timeout=limit_s, pause=0.001)
    try:
        remote.wait_connected(started + limit_s - time.monotonic(), pause=0.002)
    finally:
        remote.close()
    return time.monotonic() - started


def wire_seconds(log_text, until_s):
    """The wire time of the frames the simulated controller saw until `until_s` of its clock."""
    speed = INITIAL_BAUD
    total = 0.0
    for line in log_text.splitlines():
        match = FRAME_LINE.match(line)
        if not match or float(match.group(1)) > until_s:
            continue
        frame = match.group(3)
        total += 10 * (len(frame) + 1) / speed  # + the carriage return the log does not show
        if match.group(2) == "<-" and frame[7:9] == "CS":
            speed = HIGH_BAUD
    return total


def run_once(build, case, tool_args):
    work = scratch_folder("vkc-startup-")
    remote_port = free_port()
    env = tool_env(work)
    sim_log = open(os.path.join(work, "sim.log"), "w+")
    if case == "tcp":
        sim_port = free_port()
        sim = start_sim(build, "--port", str(sim_port), "--verbose", stderr=sim_log)
        env["VKC_CONTROLLER_PORT"] = str(sim_port)
        arguments = ["/IP", "127.0.0.1"]
        ready = lambda: socket.create_connection(("127.0.0.1", sim_port), timeout=1).close()
    else:
        tty = os.path.join(work, "tty")
        sim = start_sim(build, "--pty", tty, "--wire-time", "--verbose", stderr=sim_log)
        env["VKC_EXTRA_SERIAL_PORTS"] = tty
        arguments = []

        def ready():
            if not os.path.exists(tty):
                raise OSError("no pseudo-terminal yet")
    sim_started = time.monotonic()
    for _ in range(5000):
        try:
            ready()
            break
        except OSError:
            time.sleep(0.001)
    tool = None
    try:
        started = time.monotonic()
        tool = start_tool(build, arguments + ["/SeSoTCP_Interface", str(remote_port)] + tool_args, env)
        seconds = time_to_ok(remote_port, started)
        sim_clock_at_ok = time.monotonic() - sim_started
    finally:
        stop(tool, sim)
    sim_log.seek(0)
    wire = wire_seconds(sim_log.read(), sim_clock_at_ok) if case == "pty" else 0.0
    sim_log.close()
    return seconds, wire


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build-rel")
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--case", choices=["tcp", "pty", "both"], default="both")
    parser.add_argument("--tool-args", nargs="*", default=[], help="more switches for the tool, e.g. /NoUSBDelay")
    args = parser.parse_args()
    cases = ["tcp", "pty"] if args.case == "both" else [args.case]
    print(f"{'case':<6}{'runs':>5}{'median s':>10}{'p99 s':>8}{'wire s':>8}{'goal s':>8}  verdict")
    for case in cases:
        results = [run_once(args.build, case, args.tool_args) for _ in range(args.runs)]
        times = [seconds for seconds, _ in results]
        wires = [wire for _, wire in results]
        goal = TCP_GOAL_S if case == "tcp" else median(wires) + PTY_GOAL_OVER_WIRE_S
        p99 = percentile(times, 0.99)
        verdict = "holds" if p99 <= goal else "MISSED"
        print(f"{case:<6}{len(times):>5}{median(times):>10.3f}{p99:>8.3f}{median(wires):>8.3f}{goal:>8.3f}  {verdict}"
              f" (goal: OK within {'0.6 s' if case == 'tcp' else 'the wire time + 0.5 s'} of the start, at p99)")


if __name__ == "__main__":
    main()
