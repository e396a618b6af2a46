#!/usr/bin/env python3
"""Resident memory growth of the tool while a script drives it through the remote interface.

Starts the simulated controller (its clock --time-scale times faster, so an hour of the
controller's life passes in less of ours) and the tool (offscreen, optionally on a page such
as the Chart page) from a build folder, waits for the connection and then, round after round,
sends what a test script sends: set a value, write, read back, read the configuration, export
it, import it again, load a lookup table and fetch the recorder's data.

The warm-up comes first and is stated with the figures: --warm-up-rounds rounds back to back
(the debug output box then holds its bound of lines: each round adds a few lines of import and
export reports, and the box fills in about 1,700 rounds), then --warm-up-minutes at the
measured pace (with --chart-period-ms, until the chart is full too). Then --minutes at
--rounds-per-second, with the tool's resident memory sampled from /proc; the script prints its
growth per stretch and, fitted over every sample of the measured time, in kB/s beside the
goal, and the peak.

    # CI-sized, ten times the commands (about 12 minutes):
    python3 bench/app/memory_under_script.py --build build-rel --minutes 5 --tenfold --time-scale 10
    # the long form, an hour at the script's own pace:
    python3 bench/app/memory_under_script.py --build build-rel --minutes 60 --time-scale 10
    # on the Chart page, the chart's time compressed (the warm-up waits until it is full):
    python3 bench/app/memory_under_script.py --build build-rel --minutes 10 --tenfold --page tabPage_Chart \\
        --chart-period-ms 10

--tenfold sends ten times the rounds per second (5 instead of 0.5). --page needs the
benchmarks in the build folder (the tool is then `bench/app/vkc_tool_on_page`). Everything goes
to a fresh scratch folder and random free ports; only the two processes started here are
stopped.
"""
import argparse
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from tool_session import (Remote, beside_goal, chart_cuts, chart_fill_seconds, free_port,  # noqa: E402
                          growth_kb_per_s, peak_resident_kb, resident_kb, scratch_folder, start_sim, start_tool, stop,
                          stretches, tool_env, tool_on_page)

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


class Script:
    """The rounds sent so far, at a pace or back to back, watching that the tool lives."""

    def __init__(self, remote, work, tool):
        self.remote, self.work, self.tool = remote, work, tool
        self.rounds = 0

    def round(self):
        if self.tool.poll() is not None:
            sys.exit(f"the tool ended with status {self.tool.returncode}")
        script_round(self.remote, self.work, self.rounds)
        self.rounds += 1

    def at_pace(self, seconds, rounds_per_second, sample_seconds, samples):
        """Rounds at `rounds_per_second` for `seconds`; with `samples` a list, (seconds since the
        start, resident kB, rounds so far) is added to it every `sample_seconds`."""
        begin = time.monotonic()
        first_round = self.rounds
        next_sample = begin
        while time.monotonic() < begin + seconds:
            now = time.monotonic()
            if samples is not None and now >= next_sample:
                samples.append((now - begin, resident_kb(self.tool.pid), self.rounds))
                next_sample += sample_seconds
            self.round()
            pause = begin + (self.rounds - first_round) / rounds_per_second - time.monotonic()
            if pause > 0:
                time.sleep(pause)
        if samples is not None:
            samples.append((time.monotonic() - begin, resident_kb(self.tool.pid), self.rounds))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build-rel")
    parser.add_argument("--minutes", type=float, default=60, help="the measured time, after the warm-up")
    parser.add_argument("--warm-up-rounds", type=int, default=2000, help="rounds sent back to back first")
    parser.add_argument("--warm-up-minutes", type=float, default=1, help="then this long at the measured pace")
    parser.add_argument("--time-scale", type=float, default=1, help="the simulated controller's clock speed")
    parser.add_argument("--rounds-per-second", type=float, default=0.5)
    parser.add_argument("--tenfold", action="store_true", help="ten times the rounds per second")
    parser.add_argument("--sample-seconds", type=float, default=2)
    parser.add_argument("--stretch-minutes", type=float, default=5)
    parser.add_argument("--page", help="the page shown, e.g. tabPage_Chart (default: the first)")
    parser.add_argument("--chart-period-ms", type=int, help="the monitor chart samples this often (with --page)")
    args = parser.parse_args()
    pace = args.rounds_per_second * (10 if args.tenfold else 1)

    work = scratch_folder("vkc-memory-")
    with open(os.path.join(work, "table.csv"), "w") as out:
        out.write(TABLE)
    sim_port, remote_port = free_port(), free_port()
    env = tool_env(work, VKC_CONTROLLER_PORT=str(sim_port))
    sim = start_sim(args.build, "--port", str(sim_port), "--time-scale", f"{args.time_scale:g}")
    cuts_file = os.path.join(work, "chart-cuts")
    program = tool_on_page(args.build, args.page, args.chart_period_ms, cuts_file) if args.page else None
    tool = start_tool(args.build, ["/IP", "127.0.0.1", "/SeSoTCP_Interface", str(remote_port)], env, program)
    samples = []  # (seconds since the measured time began, resident kB, rounds so far)
    try:
        remote = Remote(remote_port, timeout=30, pause=0.1)
        remote.wait_connected(30)
        started = time.monotonic()
        script = Script(remote, work, tool)
        while script.rounds < args.warm_up_rounds:
            script.round()
        back_to_back = time.monotonic() - started
        script.at_pace(args.warm_up_minutes * 60, pace, args.sample_seconds, None)
        if args.chart_period_ms:
            # With the chart's time compressed the warm-up also waits for the chart to be full.
            give_up = time.monotonic() + 3 * chart_fill_seconds(args.chart_period_ms)
            while chart_cuts(cuts_file) == 0:
                if time.monotonic() > give_up:
                    sys.exit("the chart did not reach its bound")
                script.at_pace(10, pace, args.sample_seconds, None)
        warm_up = time.monotonic() - started
        warm_kb = resident_kb(tool.pid)
        script.at_pace(args.minutes * 60, pace, args.sample_seconds, samples)
        peak_kb = peak_resident_kb(tool.pid)
    finally:
        stop(tool, sim)

    print(f"{'minutes':>9}{'rounds':>8}{'RSS MB':>9}{'RSS growth kB/s':>17}")
    for start, sample in stretches(samples, args.stretch_minutes * 60):
        seconds = sample[0] - start[0]
        print(f"{start[0] / 60:>4.0f}-{sample[0] / 60:<4.0f}{sample[2] - start[2]:>8}{sample[1] / 1024:>9.1f}"
              f"{(sample[1] - start[1]) / seconds:>17.2f}")
    first, last = samples[0], samples[-1]
    growth = growth_kb_per_s(samples, 1)
    per_round = (last[1] - first[1]) / max(1, last[2] - first[2])
    print(f"warm-up: {args.warm_up_rounds} rounds back to back ({back_to_back / 60:.1f} min), then "
          f"{args.warm_up_minutes:g} min at the measured pace; {warm_up / 60:.1f} min in all, RSS then "
          f"{warm_kb / 1024:.1f} MB")
    if args.chart_period_ms:
        print(f"the warm-up lasted until the chart was full (its first cut); {chart_cuts(cuts_file)} cuts in all")
    elif args.page == "tabPage_Chart":
        print(f"note: the chart is full only after {chart_fill_seconds() / 3600:.0f} h; "
              f"its samples are part of the growth")
    rounds, seconds = last[2] - first[2], last[0] - first[0]
    print(f"after the warm-up: RSS growth {beside_goal(growth, GOAL_KB_PER_S, 'kB/s')} over "
          f"{seconds / 60:.1f} min, {per_round:.2f} kB per round, {rounds} rounds "
          f"({rounds / seconds:.2f}/s of {pace:g}/s asked{', tenfold' if args.tenfold else ''}); "
          f"peak RSS {peak_kb / 1024:.1f} MB; "
          f"simulated controller at {args.time_scale:g}x"
          + (f"; chart sampling every {args.chart_period_ms} ms" if args.chart_period_ms else ""))


if __name__ == "__main__":
    main()
