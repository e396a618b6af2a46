#!/usr/bin/env python3
"""The Python package installed into a fresh virtual environment (no package index): its own
tests run against the installed copy, and its `vkc-remote` command against the real tool
(offscreen, in a German locale, where the window writes "1,25") and the real simulated
controller: each command's output, JSON and exit code, and what the controller was sent.

    cli_test.py --service vkc-service --sim vkc-sim --source SOURCE_DIR
"""
import json
import os
import subprocess
import sys
import time

from tool_rig import Rig, free_port, test_arguments, value_word

CURRENT_SET = "PS0002000401"  # CH1 "Set Current" (0x00020004, instance 1) as its set request starts


def write_hex(path, size=2048):
    """A small Intel HEX file: `size` bytes at address 0, then the end record."""
    with open(path, "w") as out:
        for address in range(0, size, 16):
            record = bytes([16, address >> 8, address & 0xFF, 0]) + bytes((address + i) & 0xFF for i in range(16))
            out.write(":" + (record + bytes([(-sum(record)) & 0xFF])).hex().upper() + "\n")
        out.write(":00000001FF\n")


class Cli:
    def __init__(self, command, port):
        self.command = command
        self.port = port
        self.problems = []

    def run(self, *arguments, expect=0):
        """Runs `vkc-remote --json ARGUMENTS` and checks its exit code (any with `expect` None);
        the JSON object it printed (None without one)."""
        done = subprocess.run([self.command, "--port", str(self.port), "--json", *arguments],
                              capture_output=True, text=True, timeout=600)
        if expect is not None and done.returncode != expect:
            self.problems.append(f"{' '.join(arguments)}: exit {done.returncode}, expected {expect}; "
                                 f"{done.stdout.strip()} {done.stderr.strip()}")
        lines = done.stdout.strip().splitlines()
        try:
            return json.loads(lines[-1]) if lines else None
        except json.JSONDecodeError:
            if expect is not None:
                self.problems.append(f"{' '.join(arguments)}: no JSON object: {done.stdout!r}")
            return None

    def check(self, condition, what):
        if not condition:
            self.problems.append(what)


def install(rig, source):
    """A virtual environment with the package installed as a user would, with no index."""
    venv = rig.path("venv")
    subprocess.run([sys.executable, "-m", "venv", venv], check=True)
    subprocess.run([os.path.join(venv, "bin", "pip"), "install", "--quiet", "--no-index", "--no-build-isolation",
                    os.path.join(source, "clients", "python")], check=True)
    # The client's own tests, on the installed package (not the source folder).
    tests = os.path.join(source, "tests", "clients", "vkc_remote_test.py")
    subprocess.run([os.path.join(venv, "bin", "python"), tests, rig.path("no-source")], check=True)
    return os.path.join(venv, "bin", "vkc-remote")


def main():
    args = test_arguments(__doc__.splitlines()[0])
    with Rig(args.service, args.sim) as rig:
        command = install(rig, args.source)
        controller_port = free_port()
        cli = Cli(command, rig.start_tool("tool", controller_port, locale="de_DE.UTF-8"))

        # The tool answers, but no controller is there yet.
        deadline = time.monotonic() + 60
        while (status := cli.run("--connect-within", "30", "status", expect=None)) is None and time.monotonic() < deadline:
            time.sleep(0.2)
        cli.check(status is not None and status.get("connected") is False, f"status without a controller: {status}")
        cli.run("status", expect=3)
        cli.run("status", "--bogus", expect=2)

        rig.start_sim("sim", "--time-scale", "10", "--serial-number", "4711", port=controller_port)
        deadline = time.monotonic() + 60
        while not (status := cli.run("status", expect=None) or {}).get("connected") and time.monotonic() < deadline:
            time.sleep(0.2)
        cli.check(status.get("serial_number") == 4711, f"status: {status}")

        cli.run("set", "label_PAR_TEC1_Set_I", "1.25", "--write")
        cli.check(CURRENT_SET + value_word(1.25) in rig.log("sim"), "the controller was not sent Set Current 1.25")
        got = cli.run("get", "label_PAR_TEC1_Set_I")
        cli.check(got and got.get("value") == 1.25, f"get of the key: {got}")
        temperature = cli.run("get", "Monitor.CH1 Temperature Measurement.Object Temperature")
        cli.check(temperature and isinstance(temperature.get("value"), float), f"get of a name: {temperature}")
        shown = cli.run("send", ">Number Format|Locale<Get Parameter|Monitor.CH1 Temperature Measurement.Object Temperature")
        cli.check(shown and "," in shown["sub_replies"][-1], f"the tool's own numbers are not German: {shown}")
        cli.run("get", "Monitor.No Such Value", expect=1)
        sent = cli.run("send", ">Is Connected<Number Format|Point<Hello", expect=1)
        cli.check(sent and sent.get("sub_replies") == ["OK", "OK", "Command not supported"], f"send: {sent}")

        ini = rig.path("saved.ini")
        cli.run("export", ini)
        with open(ini, encoding="latin-1") as text:
            cli.check("label_PAR_TEC1_Set_I=1.25" in text.read(), "the export lacks the written value")
        same = cli.run("compare", ini)
        cli.check(same and same.get("differing") == [], f"compare with the controller's own values: {same}")
        with open(ini, encoding="latin-1") as text:
            changed = text.read().replace("label_PAR_TEC1_Set_I=1.25", "label_PAR_TEC1_Set_I=1.5")
        other = rig.path("changed.ini")
        with open(other, "w", encoding="latin-1") as text:
            text.write(changed)
        differs = cli.run("compare", other)
        cli.check(differs and differs.get("differing") == ["label_PAR_TEC1_Set_I"], f"compare: {differs}")
        cli.run("compare", rig.path("no such.ini"), expect=1)
        cli.run("import", ini, "--write")
        # The comparison filled no entry: the write after it never sent the file's 1.5.
        cli.check(CURRENT_SET + value_word(1.5) not in rig.log("sim"), "a compared value was written")

        table = cli.run("table", os.path.join(args.source, "lut", "examples", "ramp.csv"), "--channel", "1")
        cli.check(table and table.get("records") == 10, f"table: {table}")

        log = rig.path("recorder.csv")
        cli.run("log", "start", log)
        cli.run("log", "stop")
        cli.check(os.path.isfile(log), "the recorder log was not written")
        cli.run("log", "start", expect=2)

        cli.run("set", "Operation.CH1 Output Stage Enable.Output Enable", "Static ON")
        cli.run("set", "Temperature Control.CH1 Nominal Temperature.Target Object Temp", "30", "--write")
        tuned = cli.run("tune", "--channel", "1", "--copy")
        cli.check(tuned and len(tuned.get("results", [])) == 12 and all(
            isinstance(value, (int, float)) for value in tuned["results"]), f"tune: {tuned}")

        said = cli.run("messages")
        cli.check(said and any(m["kind"] == "status" for m in said.get("messages", [])), f"messages: {said}")

        firmware = rig.path("app.hex")
        write_hex(firmware)
        flashed = cli.run("flash", firmware)
        cli.check(flashed and flashed.get("state") == "Successful", f"flash: {flashed}")

        if cli.problems:
            raise SystemExit("vkc-remote FAILED:\n  " + "\n  ".join(cli.problems))
    print("the package installs without an index and each vkc-remote command did what it says")
    return 0


if __name__ == "__main__":
    sys.exit(main())
