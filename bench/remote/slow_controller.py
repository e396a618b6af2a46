#!/usr/bin/env python3
"""How long a slow controller can hold the remote interface, measured against the real tool.

Two cases, each with its own simulated controller and its own copy of the tool (offscreen):

  late     every answer of the controller comes 250 ms late (`vkc-sim --delay 250`): once
           connected, a line of 64 x "Read ZrComParameter" and one of 64 x "JTAG RDP|Get RDP
           Level" are sent (each --repeats times), and the time to their replies and how many
           sub-requests were carried out are printed;
  trickle  the controller sends its answers one byte every 5 ms (`vkc-sim --trickle-ms 5`): a
           client sends "Is Connected" as soon as the tool listens, and again every time it
           was answered, and the time each reply took is printed, from the first while the
           tool connects and reads the controller's settings; then the median, p99 and
           longest reply time beside the goal (p99 within 5 ms).

    python3 bench/remote/slow_controller.py --build build-rel [--case late|trickle|both]
        [--delay-ms 250] [--trickle-ms 5] [--trickle-seconds 60] [--repeats 3]

A line that asks the controller is carried out inside one cycle, and waits for the cycle it
arrives in to end; so the reply time of such a line is what it held the cycle for, plus at most
one cycle. A line that needs no controller answer is answered inside the cycle's waits.
"""
import argparse
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from tool_session import (Remote, free_port, percentile, scratch_folder, start_sim, start_tool, stop,  # noqa: E402
                          tool_env)

LINES = {
    "64 x Read ZrComParameter": "<".join(["Read ZrComParameter|1000|1"] * 64),
    "64 x JTAG RDP Get": "<".join(["JTAG RDP|Get RDP Level"] * 64),
}
NOT_CARRIED_OUT = "the line used its time; not carried out"
# "Is Connected" needs no controller answer: it is answered inside the waits for the trickling
# answers too, within a few milliseconds.
TRICKLE_GOAL_P99_S = 0.005


class Session:
    """A simulated controller with the given faults and the tool connected to it."""

    def __init__(self, build, sim_args):
        self.work = scratch_folder("vkc-slow-")
        sim_port, self.remote_port = free_port(), free_port()
        self.sim = start_sim(build, "--port", str(sim_port), *sim_args)
        time.sleep(0.3)
        self.tool = start_tool(build, ["/IP", "127.0.0.1", "/SeSoTCP_Interface", str(self.remote_port)],
                               tool_env(self.work, VKC_CONTROLLER_PORT=str(sim_port)))

    def close(self):
        stop(self.tool, self.sim)


def late_case(build, delay_ms, repeats):
    session = Session(build, ["--delay", str(delay_ms)])
    try:
        remote = Remote(session.remote_port, pause=0.05)
        start = time.monotonic()
        remote.wait_connected(600)
        print(f"controller answers {delay_ms} ms late; connected after {time.monotonic() - start:.1f} s")
        print(f"{'line':<26}{'reply s':>9}{'carried out':>13}")
        for name, line in LINES.items():
            for _ in range(repeats):
                begin = time.perf_counter()
                reply = remote.request(line, 600)
                seconds = time.perf_counter() - begin
                subs = reply[1:].split("<")
                done = sum(1 for sub in subs if NOT_CARRIED_OUT not in sub)
                print(f"{name:<26}{seconds:>9.2f}{done:>10}/{len(subs)}")
    finally:
        session.close()


def trickle_case(build, trickle_ms, seconds):
    session = Session(build, ["--trickle-ms", str(trickle_ms)])
    try:
        remote = Remote(session.remote_port, pause=0.05)
        print(f"controller sends one byte every {trickle_ms} ms; 'Is Connected' again and again for {seconds} s")
        print(f"{'at s':>7}{'reply s':>9}  reply")
        begin = time.monotonic()
        longest = 0.0
        times = []
        while time.monotonic() - begin < seconds:
            sent = time.monotonic()
            reply = remote.request("Is Connected", 600)
            took = time.monotonic() - sent
            times.append(took)
            longest = max(longest, took)
            if took > 0.5 or time.monotonic() - begin < 1:
                print(f"{sent - begin:>7.1f}{took:>9.2f}  {reply}")
            time.sleep(0.05)
        p99 = percentile(times, 0.99)
        median = sorted(times)[len(times) // 2]
        print(f"{'replies':>7}{'median ms':>11}{'p99 ms':>9}{'max ms':>9}{'goal p99 ms':>13}  verdict")
        print(f"{len(times):>7}{median * 1000:>11.2f}{p99 * 1000:>9.2f}{longest * 1000:>9.2f}{TRICKLE_GOAL_P99_S * 1000:>13.1f}"
              f"  {'holds' if p99 <= TRICKLE_GOAL_P99_S else 'MISSED'}")
        print(f"longest wait for a reply: {longest:.2f} s")
    finally:
        session.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build-rel")
    parser.add_argument("--case", choices=["late", "trickle", "both"], default="both")
    parser.add_argument("--delay-ms", type=int, default=250)
    parser.add_argument("--trickle-ms", type=int, default=5)
    parser.add_argument("--trickle-seconds", type=float, default=60)
    parser.add_argument("--repeats", type=int, default=3, help="times each line of the late case is sent")
    args = parser.parse_args()
    if args.case in ("late", "both"):
        late_case(args.build, args.delay_ms, args.repeats)
    if args.case in ("trickle", "both"):
        trickle_case(args.build, args.trickle_ms, args.trickle_seconds)


if __name__ == "__main__":
    main()
