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
import socket
import subprocess
import sys
import tempfile
import time

PAGE_KB = os.sysconf("SC_PAGE_SIZE") // 1024
GOAL_KB_PER_S = 0.2
TABLE = "Instruction;Field 1;Field 2\n" + "".join(f"WAIT;TIME;{i}\n" for i in range(1, 200)) + "EOF;;\n"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def resident_kb(pid):
    with open(f"/proc/{pid}/statm") as statm:
        return int(statm.read().split()[1]) * PAGE_KB


def connect(port, timeout=30):
    deadline = time.monotonic() + timeout
    while True:
        try:
            return socket.create_connection(("127.0.0.1", port), timeout=60)
        except OSError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.1)


class Remote:
    def __init__(self, port):
        self.sock = connect(port)
        self.buffer = b""

    def ask(self, line):
        self.sock.sendall(b">" + line.encode("utf-8") + b"\r")
        while b"\r\n" not in self.buffer:
            chunk = self.sock.recv(1 << 20)
            if not chunk:
                raise ConnectionError("the tool closed the remote connection")
            self.buffer += chunk
        reply, self.buffer = self.buffer.split(b"\r\n", 1)
        return reply.decode("utf-8", "replace").removeprefix(">")  # framed like the request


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
        reply = remote.ask(line)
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

    work = tempfile.mkdtemp(prefix="vkc-memory-")
    with open(os.path.join(work, "table.csv"), "w") as out:
        out.write(TABLE)
    sim_port, remote_port = free_port(), free_port()
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", VKC_CONTROLLER_PORT=str(sim_port), HOME=work,
               XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_DATA_HOME=os.path.join(work, "data"))
    sim = subprocess.Popen([os.path.join(args.build, "sim", "vkc-sim"), "--port", str(sim_port),
                            "--time-scale", f"{args.time_scale:g}"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    program = [os.path.join(args.build, "app", "vkc-service")]
    if args.page:
        program = [os.path.join(args.build, "bench", "app", "vkc_tool_on_page"), args.page]
    tool = subprocess.Popen([*program, "/IP", "127.0.0.1", "/SeSoTCP_Interface", str(remote_port)], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    samples = []  # (seconds since start, resident kB, rounds so far)
    rounds = 0
    try:
        remote = Remote(remote_port)
        deadline = time.monotonic() + 30
        while remote.ask("Is Connected") != "OK":
            if time.monotonic() > deadline:
                sys.exit("the tool did not connect to the simulated controller within 30 s")
            time.sleep(0.2)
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
        tool.terminate()
        sim.terminate()
        tool.wait(10)
        sim.wait(10)

    print(f"{'minutes':>9}{'rounds':>8}{'RSS MB':>9}{'RSS growth kB/s':>17}")
    stretch = args.stretch_minutes * 60
    start = samples[0]
    for sample in samples[1:]:
        if sample[0] - start[0] >= stretch or sample is samples[-1]:
            seconds = sample[0] - start[0]
            print(f"{start[0] / 60:>4.0f}-{sample[0] / 60:<4.0f}{sample[2] - start[2]:>8}{sample[1] / 1024:>9.1f}"
                  f"{(sample[1] - start[1]) / seconds:>17.2f}")
            start = sample
    steady = [s for s in samples if s[0] >= args.warm_up_minutes * 60]
    if len(steady) < 3:
        sys.exit("too short a run for figures after the warm-up")
    seconds = steady[-1][0] - steady[0][0]
    growth = (steady[-1][1] - steady[0][1]) / seconds
    per_round = (steady[-1][1] - steady[0][1]) / max(1, steady[-1][2] - steady[0][2])
    print(f"after {args.warm_up_minutes:g} min warm-up: RSS growth {growth:.2f} kB/s (goal < {GOAL_KB_PER_S} kB/s), "
          f"{per_round:.2f} kB per round, {rounds} rounds at {args.rounds_per_second:g}/s, "
          f"simulated controller at {args.time_scale:g}x")


if __name__ == "__main__":
    main()
