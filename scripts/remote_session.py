#!/usr/bin/env python3
"""An example session of the remote interface, through the Python client (clients/python).

It waits for the controller connection, sets a value and writes it, reads it back, saves the
configuration to a file, changes the value, imports the saved file and writes it again, checks
the value came back, updates the firmware and fetches recorder data.

    python3 scripts/remote_session.py --port 7000 --workdir /tmp/session [--firmware app.hex]

Exits 0 when every step gave the expected reply; otherwise prints the step and exits 1.
"""
import argparse
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "clients", "python"))
from vkc_remote import BootloaderStatus, Client, RemoteError  # noqa: E402

OFFSET = "Expert.Temperature Measurement.CH1 Object.ADC Calibration Offset"


def show_exchange(line, reply):
    print(f">{line}  ->  {reply[:120]}", flush=True)


def wait_value(tool, name, wanted, timeout, interval=0.2):
    deadline = time.monotonic() + timeout
    while (value := tool.get_parameter(name)) != wanted:
        if time.monotonic() > deadline:
            raise AssertionError(f"{name}: still {value!r} after {timeout} s, expected {wanted!r}")
        time.sleep(interval)


def write_and_check(tool, value):
    tool.set_parameter(OFFSET, value)
    tool.write_config()
    tool.read_config()
    wait_value(tool, OFFSET, value, timeout=5)


def write_hex(path, size=4096):
    """A small Intel HEX file: `size` bytes of data at address 0, then the end record."""
    with open(path, "w") as out:
        for address in range(0, size, 16):
            data = bytes((address + i) & 0xFF for i in range(16))
            record = bytes([len(data), address >> 8, address & 0xFF, 0]) + data
            checksum = (-sum(record)) & 0xFF
            out.write(":" + (record + bytes([checksum])).hex().upper() + "\n")
        out.write(":00000001FF\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--workdir", required=True)
    parser.add_argument("--firmware", help="Intel HEX file to flash (default: a generated one)")
    parser.add_argument("--timeout", type=float, default=60)
    args = parser.parse_args()
    os.makedirs(args.workdir, exist_ok=True)

    with Client(args.host, args.port, timeout=60, connect_within=args.timeout, on_exchange=show_exchange) as tool:
        tool.wait_connected(args.timeout)

        # A value written and read back, saved to a file, changed, and restored from the file.
        write_and_check(tool, 0.125)
        saved = os.path.join(os.path.abspath(args.workdir), "saved.ini")
        tool.export_config(saved)
        write_and_check(tool, 0.5)
        tool.import_expert_tmeas(from_any_file=True)
        tool.import_config(saved)
        tool.write_config()
        tool.read_config()
        wait_value(tool, OFFSET, 0.125, timeout=5)

        # Recorder data (two settings in one request line): six channels of the same length.
        settings = tool.request(["DSO", "SET RECORD MODE", 0], ["DSO", "SET RECORD ID", 1])
        if settings != ["OK", "OK"]:
            raise AssertionError(f"the recorder settings answered {settings!r}")
        deadline = time.monotonic() + 10
        while not (channels := tool.dso_get_all_data())[0] and time.monotonic() < deadline:
            time.sleep(0.5)
        if len({len(values) for values in channels}) != 1 or not channels[0]:
            raise AssertionError(f"DSO|GET ALL DATA: expected six channels of equal length, got {channels!r:.200}")

        # Firmware update, followed until it ends, then the controller comes back.
        firmware = args.firmware or os.path.join(args.workdir, "generated.hex")
        if not args.firmware:
            write_hex(firmware)
        if (status := tool.bootloader_status()) != BootloaderStatus("Idle", 0, ""):
            raise AssertionError(f"before the update: {status}")
        tool.bootloader_start(os.path.abspath(firmware))
        if (ended := tool.wait_bootloader(args.timeout)).percent != 100:
            raise AssertionError(f"firmware update: {ended}")
        tool.wait_connected(args.timeout)
    print("remote session: every step answered as expected")


if __name__ == "__main__":
    try:
        main()
    except (AssertionError, OSError, RemoteError) as failure:
        print(f"remote session FAILED: {failure}", file=sys.stderr)
        sys.exit(1)
