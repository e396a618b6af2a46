#!/usr/bin/env python3
"""Resident memory growth of the tool while a script drives it through the remote interface.

Starts the simulated controller (its clock --time-scale times faster, so an hour of the
controller's life passes in less of ours) and the tool (offscreen, optionally on a page such
as the Chart page) from a build folder, waits for the connection and then, round after round,
sends what a test script sends: set a value, write, read back, read the configuration, export
it, import it again, load a lookup table and fetch the recorder's data. Samples the tool's
resident memory from /proc and prints its growth per stretch and after the warm-up, in kB/s,
beside the goal.

    python3 bench/app/memory_under_script.py --build build-rel --minutes 60 --time-scale 10
    python3 bench/app/memory_under_script.py --build build-rel --minutes 10 --rounds-per-second 5
    python3 bench/app/memory_under_script.py --build build-rel --minutes 10 --page tabPage_Chart

--rounds-per-second sets the pace of the script (0.5 by default; ten times that is the
"ten times the commands" run). --page needs the benchmarks in the build folder (the tool is
then `bench/app/vkc_tool_on_page`). Everything goes to a fresh scratch folder and random free
ports; only the two processes started here are stopped.
"""
import argparse
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from tool_session import (Remote, after_warm_up, free_port, resident_kb, scratch_folder, start_sim,  # noqa: E402
                          start_tool, stop, stretches, tool_env)

GOAL_KB_PER_S = 0.2
TABLE = "Instruction;Field 1;Field 2\n" + "".join(f"WAIT;TIME;{i}\n" for i in range(1, 200)) + "EOF;;\n"


def script_round(remote, work, round_number):
    """One round of a test script; a reply that says ERROR ends the run."""
    value = f"{25 + (round_number % 10) * 0.5:.1f}"
    config = os.path.join(work, "config.ini")
    table = os.path.join(work, "table.csv")
    lines = [
        f"Set Parameter|Temperature Control.CH1 Nominal Temperature.Target Object Temp|{value}",
        "Write Config",
        "Get Parameter|Monitor.CH1 Temperature Measurement.Object Temperature",
        "Read Config",
        f"Export Config|{config}",
        f"Import Config|{config}",
        f"Lookup Table|Load|{table}",
        "DSO|GET ALL DATA",
    ]
    for line in lines:
        reply = remote.request(line, 60)
        if "ERROR" in reply or "Error" in reply:
            sys.exit(f"{line!r}: unexpected reply {reply[:200]!r}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build-rel")
    parser.add_argument("--minutes", type=float, default=60)
    parser.add_argument("--warm-up-minutes", type=float, default=5)
    parser.add_argument("--time-scale", type=float, default=1, help="the simulated controller's clock speed")
    parser.add_argument("--rounds-per-second", type=float, default=0.5)
    parser.add_argument("--sample-seconds", type=float, default=10)
    parser.add_argument("--stretch-minutes", type=float, default=5)
    parser.add_argument("--page", help="the page shown, e.g. tabPage_Chart (default: the first)")
    args = parser.parse_args()

    work = scratch_folder("vkc-memory-")
    with open(os.path.join(work, "table.csv"), "w") as out:
        out.write(TABLE)
    sim_port, remote_port = free_port(), free_port()
    env = tool_env(work, VKC_CONTROLLER_PORT=str(sim_port))
    sim = start_sim(args.build, "--port", str(sim_port), "--time-scale", f"{args.time_scale:g}")
    program = [os.path.join(args.build, "bench", "app", "vkc_tool_on_page"), args.page] if args.page else None
    tool = start_tool(args.build, ["/IP", "127.0.0.1", "/SeSoTCP_Interface", str(remote_port)], env, program)
    samples = []  # (seconds since start, resident kB, rounds so far)
    rounds = 0
    try:
        remote = Remote(remote_port, timeout=30, pause=0.1)
        remote.wait_connected(30)
        begin = time.monotonic()
        end = begin + args.minutes * 60
        next_sample = begin
        while time.monotonic() < end:
            if tool.poll() is not None:
                sys.exit(f"the tool ended with status {tool.returncode}")
            now = time.monotonic()
            if now >= next_sample:
                samples.append((now - begin, resident_kb(tool.pid), rounds))
                next_sample += args.sample_seconds
            script_round(remote, work, rounds)
            rounds += 1
            pause = begin + rounds / args.rounds_per_second - time.monotonic()
            if pause > 0:
                time.sleep(pause)
        samples.append((time.monotonic() - begin, resident_kb(tool.pid), rounds))
    finally:
        stop(tool, sim)

    print(f"{'minutes':>9}{'rounds':>8}{'RSS MB':>9}{'RSS growth kB/s':>17}")
    for start, sample in stretches(samples, args.stretch_minutes * 60):
        seconds = sample[0] - start[0]
        print(f"{start[0] / 60:>4.0f}-{sample[0] / 60:<4.0f}{sample[2] - start[2]:>8}{sample[1] / 1024:>9.1f}"
              f"{(sample[1] - start[1]) / seconds:>17.2f}")
    steady = after_warm_up(samples, args.warm_up_minutes * 60)
    seconds = steady[-1][0] - steady[0][0]
    growth = (steady[-1][1] - steady[0][1]) / seconds
    per_round = (steady[-1][1] - steady[0][1]) / max(1, steady[-1][2] - steady[0][2])
    print(f"after {args.warm_up_minutes:g} min warm-up: RSS growth {growth:.2f} kB/s (goal < {GOAL_KB_PER_S} kB/s), "
          f"{per_round:.2f} kB per round, {rounds} rounds at {args.rounds_per_second:g}/s, "
          f"simulated controller at {args.time_scale:g}x")


if __name__ == "__main__":
    main()
