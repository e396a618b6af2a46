#!/usr/bin/env python3
"""The configuration, lookup-table and auto-tuning example against the real tool (offscreen)
and the real simulated controller: every step must give the answer the example expects, the
saved configuration file must exist, and the controller must have been sent the written value.

    run_example_test.py --service vkc-service --sim vkc-sim --source SOURCE_DIR
"""
import os
import subprocess
import sys

from tool_rig import Rig, test_arguments, value_word

VALUE = "0.25"


def main():
    args = test_arguments(__doc__.splitlines()[0])
    client_dir = os.path.join(args.source, "clients", "python")
    with Rig(args.service, args.sim) as rig:
        # The controller's clock runs 10 times faster, so the tuning settles in seconds, not minutes.
        tool_port = rig.start_tool("tool", rig.start_sim("sim", "--time-scale", "10"))
        workdir = rig.path("session")
        command = [sys.executable, os.path.join(client_dir, "examples", "configure_and_tune.py"),
                   "--port", str(tool_port), "--workdir", workdir, "--value", VALUE,
                   "--table", os.path.join(args.source, "lut", "examples", "ramp.csv"), "--timeout", "400"]
        if subprocess.run(command).returncode != 0:
            raise SystemExit("the example failed")
        if not os.path.isfile(os.path.join(workdir, "before.ini")):
            raise SystemExit("the example did not save the configuration")
        # The controller saw the value written as a float value word.
        word = value_word(VALUE)
        if word not in rig.log("sim"):
            raise SystemExit(f"the simulated controller was never sent the value word {word}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
