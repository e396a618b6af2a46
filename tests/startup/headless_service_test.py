#!/usr/bin/env python3
"""The real tool as a service on a machine without a display, against real simulated controllers.

1. /Headless with no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM serves its remote interface;
   its status-line texts reach standard error with time stamps; SIGTERM and SIGINT stop it with
   exit code 0 and its protocol trace closed on a whole line.
2. Two simulated controllers on two pseudo-terminals, both offered to both tools: each tool takes
   only the adapter its /Port names (one through a by-id style link), whichever starts first.
3. --list-ports shows both adapters with a controller answering, and then, while the tools hold
   them, that they are not free.

    headless_service_test.py --service vkc-service --sim vkc-sim

Every process runs in one scratch folder on free ports and is stopped by its own pid.
Exits 0 on success, 1 on failure.
"""
import argparse
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from remote_line import Remote, free_port  # noqa: E402

STAMP = r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} "
SERIAL_NUMBER = "Monitor.Firmware and Hardware Versions.Serial Number"




class Rig:
    def __init__(self, service, sim):
        self.service, self.sim = os.path.abspath(service), os.path.abspath(sim)
        self.work = tempfile.mkdtemp(prefix="vkc-headless-test-")
        self.processes = []

    def path(self, *parts):
        return os.path.join(self.work, *parts)

    def tool_environment(self, name, **extra):
        home = self.path(name)
        os.makedirs(home, exist_ok=True)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_DATA_HOME=os.path.join(home, "data"))
        env.update(extra)
        return env

    def start(self, name, command, env=None):
        out = open(self.path(f"{name}.out"), "w")
        err = open(self.path(f"{name}.err"), "w")
        process = subprocess.Popen(command, stdout=out, stderr=err, env=env or dict(os.environ), cwd=self.work)
        self.processes.append(process)
        return process

    def text(self, name, stream="err"):
        with open(self.path(f"{name}.{stream}"), errors="replace") as f:
            return f.read()

    def stop_all(self):
        for process in self.processes:
            if process.poll() is None:
                process.kill()
            process.wait()
        shutil.rmtree(self.work, ignore_errors=True)


def wait_for_file(path, timeout=20):
    deadline = time.monotonic() + timeout
    while not os.path.exists(path):
        if time.monotonic() > deadline:
            raise TimeoutError(f"{path} did not appear")
        time.sleep(0.05)


def stop_by_signal(rig, failures):
    """A headless tool serving a TCP controller, stopped by each signal in turn."""
    for signal_number in (signal.SIGTERM, signal.SIGINT):
        name = f"tool-{signal_number.name}"
        sim_port, remote_port = free_port(), free_port()
        rig.start(f"sim-{name}", [rig.sim, "--port", str(sim_port)])
        env = rig.tool_environment(name, VKC_CONTROLLER_PORT=str(sim_port))
        tool = rig.start(name, [rig.service, "/Headless", "/IP", "127.0.0.1", "/SeSoTCP_Interface", str(remote_port),
                                "/Trace"], env)
        remote = Remote(remote_port)
        remote.wait_connected()
        remote.close()
        tool.send_signal(signal_number)
        try:
            code = tool.wait(30)
        except subprocess.TimeoutExpired:
            failures.append(f"{signal_number.name}: the tool did not stop")
            continue
        err = rig.text(name)
        if code != 0:
            failures.append(f"{signal_number.name}: exit code {code}, expected 0; standard error:\n{err[-2000:]}")
        for wanted in (STAMP + r"status: Connected$", STAMP + rf"vkc-service: {signal_number.name} received"):
            if not re.search(wanted, err, re.MULTILINE):
                failures.append(f"{signal_number.name}: no line /{wanted}/ on standard error:\n{err[-2000:]}")
        trace = os.path.join(env["XDG_DATA_HOME"], "VKC", "VKC Service Software", "protocol-trace.log")
        with open(trace, "rb") as f:
            traced = f.read()
        if b" Ethernet RX !" not in traced or not traced.endswith(b"\n"):
            failures.append(f"{signal_number.name}: the protocol trace is not whole: ...{traced[-200:]!r}")


def adapters_by_path(rig, failures):
    """Two controllers on two pseudo-terminals; each tool takes the one its /Port names."""
    links = {"a": rig.path("pty-a"), "b": rig.path("pty-b")}
    serials = {"a": "1111", "b": "2222"}
    for unit in "ab":
        rig.start(f"sim-pty-{unit}", [rig.sim, "--pty", links[unit], "--serial-number", serials[unit]])
    for unit in "ab":
        wait_for_file(links[unit])
    # Both tools are offered both ports, a first: without its /Port each would take a.
    extra = f"{links['a']}:{links['b']}"
    by_id = rig.path("usb-VKC_unit_b-if00-port0")
    os.symlink(links["b"], by_id)

    listing = subprocess.run([rig.service, "--list-ports"], env=rig.tool_environment("list", VKC_EXTRA_SERIAL_PORTS=extra),
                             capture_output=True, text=True, timeout=60)
    rows = listing.stdout.splitlines()
    if listing.returncode != 0 or not rows or not rows[0].startswith("device\tserial number"):
        failures.append(f"--list-ports: exit {listing.returncode}, output:\n{listing.stdout}{listing.stderr}")
    for unit in "ab":
        if not any(row.startswith(links[unit] + "\t") and "\tanswers: 4471-VKC SW G01" in row for row in rows):
            failures.append(f"--list-ports does not show the controller on {links[unit]}:\n{listing.stdout}")

    ports = {}
    for unit, named in (("b", by_id), ("a", links["a"])):
        ports[unit] = free_port()
        env = rig.tool_environment(f"tool-pty-{unit}", VKC_EXTRA_SERIAL_PORTS=extra)
        rig.start(f"tool-pty-{unit}", [rig.service, "/Headless", "/Port", named, "/NoUSBDelay",
                                       "/SeSoTCP_Interface", str(ports[unit])], env)
        remote = Remote(ports[unit])
        remote.wait_connected()
        reply = remote.request(f"Get Parameter|{SERIAL_NUMBER}")
        remote.close()
        if reply != ">" + serials[unit]:
            failures.append(f"the tool given /Port {named} reached serial number {reply!r}, not >{serials[unit]}")

    held = subprocess.run([rig.service, "--list-ports"], env=rig.tool_environment("list", VKC_EXTRA_SERIAL_PORTS=extra),
                          capture_output=True, text=True, timeout=60)
    for unit in "ab":
        if not any(row.startswith(links[unit] + "\t") and "\tnot free" in row for row in held.stdout.splitlines()):
            failures.append(f"--list-ports while the tools run does not say {links[unit]} is not free:\n{held.stdout}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--service", required=True)
    parser.add_argument("--sim", required=True)
    args = parser.parse_args()
    rig = Rig(args.service, args.sim)
    failures = []
    try:
        stop_by_signal(rig, failures)
        adapters_by_path(rig, failures)
    except (OSError, TimeoutError, subprocess.TimeoutExpired) as problem:
        failures.append(f"{type(problem).__name__}: {problem}")
        for name in sorted(os.listdir(rig.work)):
            if name.endswith(".err"):
                print(f"--- {name}\n{rig.text(name[:-4])[-1500:]}", file=sys.stderr)
    finally:
        rig.stop_all()
    for failure in failures:
        print("FAIL:", failure)
    print("headless service test:", "failed" if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
