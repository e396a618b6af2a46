#!/usr/bin/env python3
"""CPU and resident memory of the whole tool, connected to the simulated controller.

Starts the simulated controller and the tool (offscreen) from a build folder, lets them run
for the given number of minutes at a steady temperature, and samples the tool's CPU time and
resident memory from /proc every few seconds. Prints, per stretch of a few minutes, the share
of one core the tool used and how fast its resident memory grew, then the median and p99 of
the per-sample CPU share and the memory growth after the warm-up.

    python3 bench/app/connected_tool.py --build build-release --minutes 30
    python3 bench/app/connected_tool.py --build build-release --minutes 30 --page tabPage_Chart
    # the chart's time compressed: full after about 12 minutes, then some of its hours
    python3 bench/app/connected_tool.py --build build-release --page tabPage_Chart --chart-period-ms 10 \
        --minutes 20 --sample-seconds 1

The window opens on its first page, or with --page on that page (the tool is then started as
`bench/app/vkc_tool_on_page`, the same window with that page selected, so the build folder
needs the benchmarks). With --chart-period-ms the monitor chart samples that often instead of
every 500 ms, so its seven hours of samples (its bound) fill in minutes; the warm-up then lasts
until the chart is full (its first cut, which the tool reports), and the memory goal (growth
below 0.2 kB/s, fitted over the samples after the warm-up) is checked for the time after.
The chart's own cost with its tab shown and hidden is also measured in compressed time by
`bench_monitor --benchmark_filter=BM_ChartSteadyHalfHourCpu`.
"""
import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from tool_session import (after_warm_up, beside_goal, chart_cuts, chart_fill_seconds, free_port,  # noqa: E402
                          growth_kb_per_s, peak_resident_kb, percentile, resident_kb, scratch_folder, start_sim,
                          start_tool, stop, stretches, tool_env, tool_on_page)

GOAL_KB_PER_S = 0.2

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime, stime


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build-release")
    parser.add_argument("--minutes", type=float, default=30)
    parser.add_argument("--warm-up-minutes", type=float, default=3)
    parser.add_argument("--sample-seconds", type=float, default=5)
    parser.add_argument("--stretch-minutes", type=float, default=5)
    parser.add_argument("--page", help="the page shown, e.g. tabPage_Chart (default: the first)")
    parser.add_argument("--chart-period-ms", type=int, help="the monitor chart samples this often (with --page)")
    args = parser.parse_args()

    work = scratch_folder("vkc-connected-")
    sim_port = free_port()
    env = tool_env(work, VKC_CONTROLLER_PORT=str(sim_port))
    sim = start_sim(args.build, "--port", str(sim_port))
    time.sleep(0.5)
    cuts_file = os.path.join(work, "chart-cuts")
    program = tool_on_page(args.build, args.page, args.chart_period_ms, cuts_file) if args.page else None
    tool = start_tool(args.build, ["/IP", "127.0.0.1"], env, program)
    samples = []  # (seconds since start, cpu seconds, resident kB, the chart's cuts so far)
    try:
        begin = time.monotonic()
        end = begin + args.minutes * 60
        while time.monotonic() < end:
            if tool.poll() is not None:
                sys.exit(f"the tool ended with status {tool.returncode}")
            samples.append((time.monotonic() - begin, cpu_seconds(tool.pid), resident_kb(tool.pid),
                            chart_cuts(cuts_file)))
            time.sleep(args.sample_seconds)
        peak_kb = peak_resident_kb(tool.pid)
    finally:
        stop(tool, sim)

    print(f"{'minutes':>9}{'core %':>9}{'RSS MB':>9}{'RSS growth kB/s':>17}{'chart cuts':>12}")
    for start, sample in stretches(samples, args.stretch_minutes * 60):
        seconds = sample[0] - start[0]
        print(f"{start[0] / 60:>4.0f}-{sample[0] / 60:<4.0f}{100 * (sample[1] - start[1]) / seconds:>9.2f}"
              f"{sample[2] / 1024:>9.1f}{(sample[2] - start[2]) / seconds:>17.2f}{sample[3]:>12}")
    warm_up = args.warm_up_minutes * 60
    if args.chart_period_ms:
        # The warm-up lasts at least until the chart is full: its first cut.
        full = next((sample[0] for sample in samples if sample[3] > 0), None)
        if full is None:
            sys.exit(f"the chart did not reach its bound within the run (expected after about "
                     f"{chart_fill_seconds(args.chart_period_ms) / 60:.0f} min)")
        print(f"the chart was full (its first cut) after {full / 60:.1f} min")
        warm_up = max(warm_up, full)
    elif args.page == "tabPage_Chart":
        print(f"note: the chart is full only after {chart_fill_seconds() / 3600:.0f} h; "
              f"its samples are part of the growth")
    steady = after_warm_up(samples, warm_up)
    shares = [100 * (b[1] - a[1]) / (b[0] - a[0]) for a, b in zip(steady, steady[1:])]
    seconds = steady[-1][0] - steady[0][0]
    growth = growth_kb_per_s(steady, 2)
    print(f"after {warm_up / 60:.1f} min warm-up: core % median {statistics.median(shares):.2f}, "
          f"p99 {percentile(shares, 0.99):.2f}, whole {100 * (steady[-1][1] - steady[0][1]) / seconds:.2f}; "
          f"RSS growth {beside_goal(growth, GOAL_KB_PER_S, 'kB/s')} over {seconds / 60:.1f} min "
          f"({steady[-1][3] - steady[0][3]} chart cuts); peak RSS {peak_kb / 1024:.1f} MB"
          + (f"; chart sampling every {args.chart_period_ms} ms" if args.chart_period_ms else ""))


if __name__ == "__main__":
    main()
