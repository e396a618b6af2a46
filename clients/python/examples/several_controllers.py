#!/usr/bin/env python3
"""Drives several controllers at once, one tool per controller, each tool with its own remote
port and each driven by its own thread: every controller gets its own value written and read
back, and reports its serial number and unique identifier.

    python3 clients/python/examples/several_controllers.py \\
        --tool 127.0.0.1:7001=0.125 --tool 127.0.0.1:7002=0.375

Prints one line per controller; exits 1 when any of them failed.
"""
import argparse
import os
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from vkc_remote import Client, RemoteError  # noqa: E402

OFFSET = "Expert.Temperature Measurement.CH1 Object.ADC Calibration Offset"
SERIAL_NUMBER = "Monitor.Firmware and Hardware Versions.Serial Number"
UNIQUE_ID = "Monitor.UniqueId"


def drive(host, port, value, timeout):
    """Writes `value` to one controller through its tool and reads it back; what it found."""
    with Client(host, port, timeout=60, connect_within=30) as tool:
        tool.wait_connected(timeout)
        tool.set_parameter(OFFSET, value)
        tool.write_config()
        tool.read_config()
        return {"serial number": tool.get_parameter(SERIAL_NUMBER), "unique id": tool.get_parameter(UNIQUE_ID),
                "value": tool.get_parameter(OFFSET)}


def drive_all(jobs, timeout):
    """Runs `drive` for every (host, port, value) at once, one thread each. Returns a list
    with, for each job, its findings or the exception that stopped it."""
    outcomes = [None] * len(jobs)

    def run(index, host, port, value):
        try:
            outcomes[index] = drive(host, port, value, timeout)
        except (RemoteError, OSError) as failure:
            outcomes[index] = failure

    threads = [threading.Thread(target=run, args=(i, *job)) for i, job in enumerate(jobs)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return outcomes


def parse_job(text):
    address, _, value = text.partition("=")
    host, _, port = address.rpartition(":")
    try:
        number = float(value)
    except ValueError:
        number = None
    if not host or not port.isdigit() or number is None:
        raise argparse.ArgumentTypeError(f"{text!r} is not HOST:PORT=VALUE")
    return host, int(port), number


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", type=parse_job, action="append", required=True, metavar="HOST:PORT=VALUE",
                        help="a tool's remote address and the value for its controller; once per tool")
    parser.add_argument("--timeout", type=float, default=120)
    args = parser.parse_args()
    failed = False
    for (host, port, value), outcome in zip(args.tool, drive_all(args.tool, args.timeout)):
        if isinstance(outcome, Exception):
            failed = True
            print(f"{host}:{port}: FAILED: {outcome}")
        else:
            failed |= outcome["value"] != value
            print(f"{host}:{port}: serial number {outcome['serial number']}, unique id {outcome['unique id']}, "
                  f"{OFFSET} = {outcome['value']} (wrote {value})")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
