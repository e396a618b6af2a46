#!/usr/bin/env python3
"""Two tools against two simulated controllers at once, driven in parallel by the Python
client (the several-controllers example): each tool must report its own controller's serial
number and unique identifier, each controller must hold its own value afterwards, and each
controller's request log must show its own value and never the other's.

    several_controllers_test.py --service vkc-service --sim vkc-sim --source SOURCE_DIR
"""
import os
import re
import sys

from tool_rig import Rig, test_arguments, value_word

CONTROLLERS = [  # (name, serial number, unique identifier, value written through its tool)
    ("a", 1001, "0000-0000-0000-0000-0000-0A01", 0.125),
    ("b", 1002, "0000-0000-0000-0000-0000-0B02", 0.375),
]


# The parameter behind the offset's name (binding table: 0x02020013, instance 1), as its set
# request "PS" + identifier + instance + value word appears in the controller's request log.
OFFSET_SET = re.compile(r"<- \S*PS0202001301([0-9A-F]{8})")


def main():
    args = test_arguments(__doc__.splitlines()[0])
    sys.path.insert(0, os.path.join(args.source, "clients", "python", "examples"))
    import several_controllers
    from vkc_remote import Client, RemoteError

    problems = []
    with Rig(args.service, args.sim) as rig:
        ports = {}
        for name, serial, unique_id, _ in CONTROLLERS:
            sim_port = rig.start_sim(f"sim-{name}", "--serial-number", str(serial), "--unique-id", unique_id)
            ports[name] = rig.start_tool(f"tool-{name}", sim_port)
        jobs = [("127.0.0.1", ports[name], value) for name, _, _, value in CONTROLLERS]
        outcomes = several_controllers.drive_all(jobs, timeout=120)

        for (name, serial, unique_id, value), outcome in zip(CONTROLLERS, outcomes):
            if isinstance(outcome, Exception):
                problems.append(f"tool {name}: {outcome}")
                continue
            wanted = {"serial number": serial, "unique id": unique_id, "value": value}
            if outcome != wanted:
                problems.append(f"tool {name}: found {outcome}, expected {wanted}")
        # Both writes are done now: each controller must still hold its own value.
        for name, _, _, value in CONTROLLERS:
            try:
                with Client("127.0.0.1", ports[name], timeout=60) as tool:
                    tool.read_config()
                    held = tool.get_parameter(several_controllers.OFFSET)
            except RemoteError as failure:
                held = f"nothing: {failure}"
            if held != value:
                problems.append(f"controller {name} holds {held!r} after both writes, not its own {value!r}")
        for name, _, _, value in CONTROLLERS:
            written = set(OFFSET_SET.findall(rig.log(f"sim-{name}")))
            if written != {value_word(value)}:
                problems.append(f"controller {name} was sent the offset value words {sorted(written)}, "
                                f"expected only its own {value_word(value)}")
        if problems:
            raise SystemExit("several controllers FAILED:\n  " + "\n  ".join(problems))
    print("two controllers driven at once; neither saw the other's traffic")
    return 0


if __name__ == "__main__":
    sys.exit(main())
