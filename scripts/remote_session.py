#!/usr/bin/env python3
"""An example client of the remote interface, using nothing but its command table.

It waits for the controller connection, sets a value and writes it, reads it back, saves the
configuration to a file, changes the value, imports the saved file and writes it again, checks
the value came back, updates the firmware and fetches recorder data.

    python3 scripts/remote_session.py --port 7000 --workdir /tmp/session [--firmware app.hex]

Exits 0 when every step gave the expected reply; otherwise prints the step and exits 1.
"""
import argparse
import os
import socket
import sys
import time

OFFSET = "Expert.Temperature Measurement.CH1 Object.ADC Calibration Offset"


class Remote:
    def __init__(self, host, port, timeout):
        deadline = time.monotonic() + timeout
        while True:
            try:
                self.sock = socket.create_connection((host, port), timeout=10)
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.2)
        self.buffer = b""

    def request(self, line):
        """Sends one request line and returns its reply line without the start marker."""
        self.sock.sendall(b">" + line.encode("ascii") + b"\r")
        while b"\r\n" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise ConnectionError("the tool closed the connection")
            self.buffer += chunk
        reply, self.buffer = self.buffer.split(b"\r\n", 1)
        text = reply.decode("ascii")
        print(f">{line}  ->  {text[:120]}", flush=True)
        return text[1:] if text.startswith(">") else text

    def expect(self, line, wanted):
        reply = self.request(line)
        if reply != wanted:
            raise AssertionError(f"{line!r}: expected {wanted!r}, got {reply!r}")
        return reply

    def wait_for(self, line, wanted, timeout, interval=0.2):
        deadline = time.monotonic() + timeout
        while True:
            reply = self.request(line)
            if reply == wanted:
                return
            if time.monotonic() > deadline:
                raise AssertionError(f"{line!r}: still {reply!r} after {timeout} s, expected {wanted!r}")
            time.sleep(interval)


def write_and_check(remote, value):
    remote.expect(f"Set Parameter|{OFFSET}|{value}", "OK")
    remote.expect("Write Config", "OK")
    remote.expect("Read Config", "OK")
    remote.wait_for(f"Get Parameter|{OFFSET}", value, timeout=5)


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

    remote = Remote(args.host, args.port, args.timeout)
    remote.wait_for("Is Connected", "OK", args.timeout)

    # A value written and read back, saved to a file, changed, and restored from the file.
    write_and_check(remote, "0.125")
    saved = os.path.join(os.path.abspath(args.workdir), "saved.ini")
    remote.expect(f"Export Config|{saved}", "OK")
    write_and_check(remote, "0.5")
    remote.expect("Import Expert TMeas|Yes", "OK")
    remote.expect(f"Import Config|{saved}", "OK")
    remote.expect("Write Config", "OK")
    remote.expect("Read Config", "OK")
    remote.wait_for(f"Get Parameter|{OFFSET}", "0.125", timeout=5)

    # Recorder data: six groups of the same number of values.
    remote.expect("DSO|SET RECORD MODE|0<DSO|SET RECORD ID|1", "OK<OK")
    deadline = time.monotonic() + 10
    while True:
        reply = remote.request("DSO|GET ALL DATA")
        if reply.startswith("OK|") or time.monotonic() > deadline:
            break
        time.sleep(0.5)
    groups = reply.split("|")[1:-1]
    counts = {len(group.split(";")) for group in groups}
    if len(groups) != 6 or len(counts) != 1:
        raise AssertionError(f"DSO|GET ALL DATA: expected six equal groups, got {reply[:200]!r}")

    # Firmware update, followed until it ends, then the controller comes back.
    firmware = args.firmware or os.path.join(args.workdir, "generated.hex")
    if not args.firmware:
        write_hex(firmware)
    remote.expect("Bootloader|Get Status", "Idle|0|")
    remote.expect(f"Bootloader|Start|{os.path.abspath(firmware)}", "OK")
    deadline = time.monotonic() + args.timeout
    while True:
        status = remote.request("Bootloader|Get Status")
        if status.split("|")[0] in ("Successful", "Error") or time.monotonic() > deadline:
            break
        time.sleep(0.2)
    if not status.startswith("Successful|100|"):
        raise AssertionError(f"firmware update: {status!r}")
    remote.wait_for("Is Connected", "OK", args.timeout)
    print("remote session: every step answered as expected")


if __name__ == "__main__":
    try:
        main()
    except (AssertionError, OSError) as failure:
        print(f"remote session FAILED: {failure}", file=sys.stderr)
        sys.exit(1)
