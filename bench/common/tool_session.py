"""Shared by the benchmark scripts that run the simulated controller and the real tool from a
build folder: a scratch folder removed at the end, the scratch home the tool gets, starting and
stopping the two programs, the tool on one page (its monitor chart's time compressed where
asked), and the figures (percentile, stretches, the samples after the warm-up, resident memory
now and at its peak, its growth fitted over the samples, a figure beside its goal). The line
client on the remote interface and the free ports are the end-to-end tests' own
(tests/support/remote_line.py), re-exported here, so the benchmarks and the tests speak to the
tool the same way.
"""
import atexit
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "support"))
from remote_line import Remote, connect, free_port  # noqa: E402,F401


def percentile(values, fraction):
    """The value at `fraction` (0 to 1) of the sorted values, the nearest rank."""
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


def scratch_folder(prefix="vkc-bench-"):
    """A fresh folder for one run's files, removed when the script ends (a benchmark can leave
    tens of MiB there, once a run)."""
    folder = tempfile.mkdtemp(prefix=prefix)
    atexit.register(shutil.rmtree, folder, True)
    return folder


def tool_env(work, **extra):
    """The environment of a tool that keeps its settings and data in `work` and draws offscreen;
    `extra` adds or replaces variables (VKC_CONTROLLER_PORT and the like)."""
    return dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
                XDG_DATA_HOME=os.path.join(work, "data"), **extra)


def start_sim(build, *options, stderr=subprocess.DEVNULL):
    """A simulated controller from the build folder with the given options."""
    return subprocess.Popen([os.path.join(build, "sim", "vkc-sim"), *options], stdout=subprocess.DEVNULL,
                            stderr=stderr)


def start_tool(build, arguments, env, program=None):
    """The tool from the build folder (or `program`, a command list) with the given arguments."""
    command = program or [os.path.join(build, "app", "vkc-service")]
    return subprocess.Popen([*command, *arguments], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


# The monitor chart's bound (seven hours of samples) and its own sampling period.
CHART_MAX_SAMPLES = 50400
CHART_PERIOD_MS = 500


def tool_on_page(build, page, chart_period_ms=None, chart_cuts=None):
    """The command of the tool with `page` shown from the start (bench/app/vkc_tool_on_page);
    with `chart_period_ms` its monitor chart samples that often instead of every 500 ms; with
    `chart_cuts` (a file) it adds a line there each time the chart drops its oldest hour."""
    period = ["--chart-period-ms", str(chart_period_ms)] if chart_period_ms else []
    cuts = ["--chart-cuts", chart_cuts] if chart_cuts else []
    return [os.path.join(build, "bench", "app", "vkc_tool_on_page"), *period, *cuts, page]


def chart_cuts(path):
    """How often the monitor chart of a tool started with `chart_cuts=path` has dropped its
    oldest hour so far: once it has, the chart is at its bound."""
    try:
        with open(path) as cuts:
            return sum(1 for _ in cuts)
    except FileNotFoundError:
        return 0


def chart_fill_seconds(chart_period_ms=None):
    """Seconds until the monitor chart holds its bound of samples and first cuts its oldest."""
    return CHART_MAX_SAMPLES * (chart_period_ms or CHART_PERIOD_MS) / 1000


def stop(*processes):
    """Stops the given processes (None is passed over), all asked at once, then waited for."""
    started = [process for process in processes if process is not None]
    for process in started:
        process.terminate()
    for process in started:
        process.wait(10)


PAGE_KB = os.sysconf("SC_PAGE_SIZE") // 1024


def resident_kb(pid):
    """The resident memory of process `pid` in kB, from /proc."""
    with open(f"/proc/{pid}/statm") as statm:
        return int(statm.read().split()[1]) * PAGE_KB


def peak_resident_kb(pid):
    """The most resident memory process `pid` has held so far, in kB (VmHWM of /proc)."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def growth_kb_per_s(samples, kb_field):
    """The growth of resident memory in kB/s: the least-squares slope over every sample (its
    time in seconds first, its kB in `kb_field`), so the ups and downs of freed and taken
    memory (megabytes at times) weigh less than they would at two end points."""
    times = [sample[0] for sample in samples]
    kbs = [sample[kb_field] for sample in samples]
    mean_t, mean_kb = sum(times) / len(times), sum(kbs) / len(kbs)
    spread = sum((t - mean_t) ** 2 for t in times)
    return sum((t - mean_t) * (kb - mean_kb) for t, kb in zip(times, kbs)) / spread if spread else 0.0


def beside_goal(value, goal, unit):
    """"0.05 kB/s (goal < 0.2 kB/s: held)": a figure with the goal it is checked against."""
    return f"{value:.2f} {unit} (goal < {goal:g} {unit}: {'held' if value < goal else 'MISSED'})"


def stretches(samples, seconds):
    """Consecutive (first, last) pairs of samples, each pair at least `seconds` apart but the
    last, which ends at the last sample; a sample's first field is its time in seconds."""
    start = samples[0]
    for sample in samples[1:]:
        if sample[0] - start[0] >= seconds or sample is samples[-1]:
            yield start, sample
            start = sample


def after_warm_up(samples, warm_up_seconds):
    """The samples from `warm_up_seconds` on; ends the run when fewer than three are left."""
    steady = [sample for sample in samples if sample[0] >= warm_up_seconds]
    if len(steady) < 3:
        sys.exit("too short a run for figures after the warm-up")
    return steady
