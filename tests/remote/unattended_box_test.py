#!/usr/bin/env python3
"""A message box never holds a remote client's reply.

Starts the real simulated controller and the real tool (offscreen, no /Unattended) on free
ports in a scratch folder, where the tool's data folder cannot be created, and connects a remote
client. It exports the controller's configuration, imports it again and writes it: before a
write of imported calibration values the tool backs up the controller's configuration, which
fails here, and the window asks in a modal box whether to write anyway. With a client connected
nobody is there to click it: the reply must come all the same, the box takes its safe answer
(No: nothing is written, so the connection stays and the reply is "OK"), and the tool goes on
answering.

    unattended_box_test.py --service vkc-service --sim vkc-sim

Exits 0 on success, 1 on failure.
"""
import argparse
import os
import shutil
import socket
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from remote_line import Remote, free_port  # noqa: E402




def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--service", required=True)
    parser.add_argument("--sim", required=True)
    args = parser.parse_args()

    work = tempfile.mkdtemp()
    sim_port, remote_port = free_port(), free_port()
    # A file where the data folder should be: no backup folder can be made in it.
    data = os.path.join(work, "data")
    with open(data, "w") as blocker:
        blocker.write("not a folder\n")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", VKC_CONTROLLER_PORT=str(sim_port), HOME=work,
               XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_DATA_HOME=data)
    sim = subprocess.Popen([args.sim, "--port", str(sim_port)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    tool = subprocess.Popen([args.service, "/IP", "127.0.0.1", "/SeSoTCP_Interface", str(remote_port)], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    failures = []
    try:
        remote = Remote(remote_port)
        remote.wait_connected(90)
        config = os.path.join(work, "controller.ini")
        for line in (f"Export Config|{config}", f"Import Config|{config}"):
            reply = remote.request(line, 30)
            if reply != ">OK":
                sys.exit(f"{line}: unexpected reply {reply!r}")
        try:
            # A box waiting for a click would hold this reply for ever.
            reply = remote.request("Write Config", 60)
        except socket.timeout:
            reply = None
        if reply != ">OK":
            failures.append(f"Write Config after a failed backup: reply {reply!r}, expected '>OK'")
        else:
            # Still served: the interface was never held.
            answer = remote.request("Is Connected", 30)
            if answer != ">OK":
                failures.append(f"Is Connected after the box: {answer!r}")
    finally:
        for process in (tool, sim):
            process.terminate()
        for process in (tool, sim):
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("FAIL:", failure)
    print("unattended box test:", "failed" if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
