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
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

GOAL_P99_MS = 5.0
TOOL_ONLY = {
    "Is Connected": "Is Connected",
    "Get Parameter": "Get Parameter|Monitor.CH1 Temperature Measurement.Object Temperature",
    "Get Messages": "Get Messages",
}
ASKS_CONTROLLER = {
    "Read ZrComPar": "Read ZrComParameter|1000|1",
}


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


class Client:
    def __init__(self, port, timeout=60):
        deadline = time.monotonic() + timeout
        while True:
            try:
                self.sock = socket.create_connection(("127.0.0.1", port), timeout=30)
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.01)
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.buffer = b""

    def ask(self, line):
        self.sock.sendall(b">" + line.encode("ascii") + b"\r")
        while b"\r\n" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise ConnectionError("the tool closed the connection")
            self.buffer += chunk
        reply, self.buffer = self.buffer.split(b"\r\n", 1)
        return reply.decode("ascii", "replace")


def measure(client, line, count, spread_ms, rng):
    times = []
    for _ in range(count):
        time.sleep(rng.uniform(0, spread_ms) / 1000)
        start = time.perf_counter()
        reply = client.ask(line)
        times.append((time.perf_counter() - start) * 1000)
        if "ERROR" in reply:
            sys.exit(f"{line}: unexpected reply {reply!r}")
    return times


def session(build, link, count, spread_ms, seed):
    work = tempfile.mkdtemp(prefix="vkc-arrival-")
    remote_port = free_port()
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
               XDG_DATA_HOME=os.path.join(work, "data"))
    sim_command = [os.path.join(build, "sim", "vkc-sim"), "--wire-time"]
    tool_command = [os.path.join(build, "app", "vkc-service"), "/SeSoTCP_Interface", str(remote_port)]
    if link == "pty":
        tty = os.path.join(work, "tty")
        sim_command += ["--pty", tty]
        env["VKC_EXTRA_SERIAL_PORTS"] = tty
    else:
        sim_port = free_port()
        sim_command += ["--port", str(sim_port), "--initial-speed", "1000000"]
        env["VKC_CONTROLLER_PORT"] = str(sim_port)
        tool_command += ["/IP", "127.0.0.1"]
    sim = subprocess.Popen(sim_command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.3)
    tool = subprocess.Popen(tool_command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        client = Client(remote_port)
        deadline = time.monotonic() + 60
        while client.ask("Is Connected") != ">OK":
            if time.monotonic() > deadline:
                sys.exit("the tool did not connect to the simulated controller")
            time.sleep(0.05)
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
        for process in (tool, sim):
            process.terminate()
        for process in (tool, sim):
            process.wait(10)
        shutil.rmtree(work, ignore_errors=True)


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
