#!/usr/bin/env python3
"""A remote write is journalled: the real tool against the real simulated controller, a value
set remotely and written; the controller's journal file under the tool's data folder must then
hold a row with the remote source, the key, the value before, the value sent and "written", and
the tool's messages must carry the write's summary as an event.

    journal_test.py --service vkc-service --sim vkc-sim --source SOURCE_DIR
"""
import csv
import os
import sys

from tool_rig import Rig, test_arguments

SERIAL = 4711
OFFSET = "Expert.Temperature Measurement.CH1 Object.ADC Calibration Offset"
OFFSET_KEY = "label_PAR_TO1_ADCADJ_A0"


def main():
    args = test_arguments(__doc__.splitlines()[0])
    sys.path.insert(0, os.path.join(args.source, "clients", "python"))
    from vkc_remote import Client

    problems = []
    with Rig(args.service, args.sim) as rig:
        sim_port = rig.start_sim("sim", "--serial-number", str(SERIAL))
        port = rig.start_tool("tool", sim_port)
        with Client("127.0.0.1", port, timeout=60, connect_within=30) as tool:
            tool.wait_connected(60)
            before = tool.get_parameter(OFFSET)
            wanted = 0.25 if before != 0.25 else 0.5
            tool.set_parameter(OFFSET, wanted)
            tool.write_config()
            events = [m.text for m in tool.get_messages() if m.kind == "event"]

        journal = rig.path("tool", "data", "VKC", "VKC Service Software", "journal", f"SN{SERIAL}.csv")
        if not os.path.isfile(journal):
            raise SystemExit(f"journal FAILED: no file {journal}")
        with open(journal, encoding="utf-8", newline="") as text:
            rows = list(csv.reader(text, delimiter=";"))
        if rows[0] != ["time", "source", "key", "before", "after", "result"]:
            problems.append(f"header {rows[0]}")
        offset_rows = [row for row in rows[1:] if len(row) == 6 and row[2] == OFFSET_KEY]
        if len(offset_rows) != 1:
            problems.append(f"{len(offset_rows)} rows for {OFFSET_KEY} in {rows}")
        else:
            time, source, _, old, new, result = offset_rows[0]
            if not time.endswith("Z") or "T" not in time:
                problems.append(f"time {time!r} is no UTC ISO 8601 time")
            if source != "remote" or result != "written":
                problems.append(f"source {source!r}, result {result!r}")
            if float(old) != float(before) or float(new) != wanted:
                problems.append(f"before {old!r} / after {new!r}, expected {before!r} / {wanted!r}")
        if not any(text.startswith("Write Config: 1 written") for text in events):
            problems.append(f"no write summary among the events {events}")
        if problems:
            raise SystemExit("journal FAILED:\n  " + "\n  ".join(problems))
    print("a remote write left its row in the controller's journal")
    return 0


if __name__ == "__main__":
    sys.exit(main())
