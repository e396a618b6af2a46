#!/usr/bin/env python3
"""Reply time of remote requests sent at random moments, against the real tool and a simulated
controller with wire time.

The simulated controller holds every answer back by the time its bytes take on a serial line
(`vkc-sim --wire-time`: 10 bits a byte, 1 Mbaud after the speed change), on a pseudo-terminal
(the tool on USB, the port named in VKC_EXTRA_SERIAL_PORTS) or on TCP (the tool with "/IP"). So
the cycle takes as long as it would against a real controller, and a request sent at a random
moment mostly lands while a cycle runs, not just after one (as requests sent back to back do).

Each request is sent --count times, after a random pause of 0 to --spread-ms; prints count,
median, p99 and max of the reply times beside the goal: a request that needs no controller
answer is answered within 5 ms at p99. Requests that ask the controller wait for the cycle and
have no goal here (their figure shows the cycle they wait for).

    python3 bench/remote/random_arrival.py --build build-rel [--link pty|tcp|both] [--count 1000]
"""
import argparse
import os
import random
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from tool_session import (Remote, free_port, percentile, scratch_folder, start_sim, start_tool, stop,  # noqa: E402
                          tool_env)

GOAL_P99_MS = 5.0
TOOL_ONLY = {
    "Is Connected": "Is Connected",
    "Get Parameter": "Get Parameter|Monitor.CH1 Temperature Measurement.Object Temperature",
    "Get Messages": "Get Messages",
}
ASKS_CONTROLLER = {
    "Read ZrComPar": "Read ZrComParameter|1000|1",
}


def measure(client, line, count, spread_ms, rng):
    times = []
    for _ in range(count):
        time.sleep(rng.uniform(0, spread_ms) / 1000)
        start = time.perf_counter()
        reply = client.request(line)
        times.append((time.perf_counter() - start) * 1000)
        if "ERROR" in reply:
            sys.exit(f"{line}: unexpected reply {reply!r}")
    return times


def session(build, link, count, spread_ms, seed):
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
    try:
        client = Remote(remote_port)
        client.wait_connected(60, pause=0.05)
        time.sleep(1)  # past the first cycles after connecting
        rng = random.Random(seed)
        print(f"{link}: simulated controller with wire time; pauses of 0 to {spread_ms} ms between requests")
        print(f"{'request':<15}{'count':>7}{'median ms':>11}{'p99 ms':>9}{'max ms':>9}{'goal p99 ms':>13}  verdict")
        for name, line in TOOL_ONLY.items():
            times = measure(client, line, count, spread_ms, rng)
            p99 = percentile(times, 0.99)
            print(f"{name:<15}{len(times):>7}{statistics.median(times):>11.2f}{p99:>9.2f}{max(times):>9.2f}"
                  f"{GOAL_P99_MS:>13.1f}  {'holds' if p99 <= GOAL_P99_MS else 'MISSED'}")
        for name, line in ASKS_CONTROLLER.items():
            times = measure(client, line, max(50, count // 5), spread_ms, rng)
            print(f"{name:<15}{len(times):>7}{statistics.median(times):>11.2f}{percentile(times, 0.99):>9.2f}"
                  f"{max(times):>9.2f}{'(none)':>13}  waits for the cycle")
    finally:
        stop(tool, sim)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build-rel")
    parser.add_argument("--link", choices=["pty", "tcp", "both"], default="both")
    parser.add_argument("--count", type=int, default=1000)
    parser.add_argument("--spread-ms", type=float, default=150, help="longest random pause before a request")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    for link in (["pty", "tcp"] if args.link == "both" else [args.link]):
        session(args.build, link, args.count, args.spread_ms, args.seed)


if __name__ == "__main__":
    main()
