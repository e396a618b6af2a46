#!/usr/bin/env python3
"""Drives one running tool through its remote interface: saves the controller's configuration
to a file, changes a value, writes it and checks it came back, downloads a lookup table and
runs an auto tuning of a channel with its progress, then takes the tuning's results over.

    python3 clients/python/examples/configure_and_tune.py --port 7000 --workdir /tmp/vkc \\
        --table lut/examples/ramp.csv

The tuning wants the channel's output on and a target it can reach: the script sets "Static ON"
and 30 degrees on the channel first. Against the simulated controller it takes about two
minutes. `--skip lookup-table,auto-tuning` leaves those steps out.
Exits 0 when every step gave the expected answer; otherwise says which did not and exits 1.
"""
import argparse
import configparser
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from vkc_remote import Client, RemoteError  # noqa: E402

OFFSET = "Expert.Temperature Measurement.CH1 Object.ADC Calibration Offset"
OFFSET_INI_KEY = "label_PAR_TO1_ADCADJ_A0"
STEPS = ("lookup-table", "auto-tuning")


def show(progress):
    print(f"  {progress.percent:3d} %  {progress.text}", flush=True)


def ini_value(path, key):
    """The value of `key` in whichever section of the INI file holds it."""
    ini = configparser.ConfigParser(interpolation=None, strict=False)
    ini.optionxform = str
    with open(path, encoding="latin-1") as text:
        ini.read_file(text)
    for section in ini.sections():
        if key in ini[section]:
            return ini[section][key]
    return None


def change_a_value(tool, workdir, value):
    """Saves the configuration, writes one value and checks the controller took it."""
    tool.read_config()
    before = os.path.join(workdir, "before.ini")
    tool.export_config(before)
    print(f"saved the configuration to {before} ({OFFSET} = {tool.get_parameter(OFFSET)!r})")
    tool.set_parameter(OFFSET, value)
    tool.write_config()
    tool.read_config()
    now = tool.get_parameter(OFFSET)
    if now != value:
        raise AssertionError(f"{OFFSET}: the controller holds {now!r} after writing {value!r}")
    after = os.path.join(workdir, "after.ini")
    tool.export_config(after)
    if float(ini_value(after, OFFSET_INI_KEY) or "nan") != value:
        raise AssertionError(f"{after}: {OFFSET_INI_KEY} is {ini_value(after, OFFSET_INI_KEY)!r}, not {value!r}")
    print(f"wrote {OFFSET} = {value}; the controller and {after} hold it")


def download_table(tool, table, channel, timeout):
    tool.lookup_table_load(os.path.abspath(table))
    tool.lookup_table_download(channel)
    print(f"downloading {table} for CH{channel}:")
    tool.wait_lookup_table_download(channel, timeout, on_progress=show)
    status = tool.lookup_table_status(channel)
    print(f"table {status.file_name} with {status.records} records downloaded: {status.text}")


def tune(tool, channel, timeout):
    tool.set_parameter(f"Operation.CH{channel} Output Stage Enable.Output Enable", "Static ON")
    tool.set_parameter(f"Temperature Control.CH{channel} Nominal Temperature.Target Object Temp", "30")
    tool.write_config()
    tool.auto_tuning_start(channel)
    print(f"auto tuning of CH{channel}:")
    tool.wait_auto_tuning(channel, timeout, on_progress=show)
    results = tool.auto_tuning_results(channel)
    print("results: " + " | ".join(str(result) for result in results))
    tool.auto_tuning_copy(channel, slow_pi=False)
    print(f"the fast PID values and the recommendations are written to CH{channel}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, required=True, help="the tool's /SeSoTCP_Interface port")
    parser.add_argument("--workdir", required=True, help="where the configuration files go")
    parser.add_argument("--table", default="lut/examples/ramp.csv", help="lookup-table CSV file")
    parser.add_argument("--channel", type=int, choices=(1, 2), default=1)
    parser.add_argument("--value", type=float, default=0.25, help=f"the value written to {OFFSET}")
    parser.add_argument("--timeout", type=float, default=300, help="seconds for each long step")
    parser.add_argument("--skip", default="", help="comma-separated steps to leave out: " + ", ".join(STEPS))
    args = parser.parse_args()
    skip = {step for step in args.skip.split(",") if step}
    if skip - set(STEPS):
        parser.error(f"unknown steps to skip: {', '.join(sorted(skip - set(STEPS)))}")
    os.makedirs(args.workdir, exist_ok=True)
    workdir = os.path.abspath(args.workdir)

    try:
        with Client(args.host, args.port, timeout=60, connect_within=30) as tool:
            tool.wait_connected(timeout=args.timeout)
            change_a_value(tool, workdir, args.value)
            if "lookup-table" not in skip:
                download_table(tool, args.table, args.channel, args.timeout)
            if "auto-tuning" not in skip:
                tune(tool, args.channel, args.timeout)
    except (RemoteError, AssertionError, OSError) as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        return 1
    print("every step answered as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
