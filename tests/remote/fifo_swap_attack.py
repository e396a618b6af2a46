#!/usr/bin/env python3
"""A FIFO renamed over a command's path neither freezes nor ends the real tool.

Starts the real tool (offscreen) with its remote interface on a free port in a scratch folder.
A thread renames a FIFO and a regular configuration file over one path in turn, as fast as it
can, and opens and closes the FIFO for reading in between: a tool that opened the FIFO to write
would wait there for ever, or be ended by SIGPIPE once the reader is gone. Meanwhile a client
starts and stops the real time log at that path and imports it, many times. Every request must
be answered (OK, or the FIFO named), and the tool must still run afterwards, with SIGPIPE
ignored.

    fifo_swap_attack.py --service vkc-service

Exits 0 on success, 1 on failure.
"""
import argparse
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from remote_line import Remote, free_port  # noqa: E402

FIFO_NAMED = "ERROR Exception: the path names a FIFO, not a regular file"
ALLOWED = {
    "Recorder Log|Start": {">OK", ">" + FIFO_NAMED,
                           ">ERROR Exception: File is not writable. the path names a FIFO, not a regular file",
                           # the open met the FIFO; the regular file was back when the path was looked at
                           ">ERROR Exception: File is not writable. the path named a FIFO or a device when it was opened,"
                           " not a regular file"},
    "Import Config": {">OK", ">" + FIFO_NAMED},
}
SIGPIPE_BIT = 1 << (13 - 1)


def swap(path, stop, swapped):
    fifo, regular = path + ".fifo", path + ".new"
    while not stop.is_set():
        try:
            os.unlink(fifo)
        except FileNotFoundError:
            pass
        os.mkfifo(fifo, 0o600)
        os.rename(fifo, path)
        try:
            os.close(os.open(path, os.O_RDONLY | os.O_NONBLOCK))
        except OSError:
            pass
        with open(regular, "wb") as f:
            f.write(b"[SRV_PAR]\r\nlabel_not_a_row=1\r\n")
        os.rename(regular, path)
        swapped.set()


def ignored_signals(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("SigIgn:"):
                return int(line.split()[1], 16)
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--service", required=True)
    parser.add_argument("--tries", type=int, default=300)
    args = parser.parse_args()

    work = tempfile.mkdtemp()
    remote_port, nobody_port = free_port(), free_port()
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", VKC_CONTROLLER_PORT=str(nobody_port), HOME=work,
               XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_DATA_HOME=os.path.join(work, "data"))
    tool = subprocess.Popen([args.service, "/Unattended", "/IP", "127.0.0.1", "/SeSoTCP_Interface", str(remote_port)],
                            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    failures = []
    swappers = []
    try:
        remote = Remote(remote_port)
        if not ignored_signals(tool.pid) & SIGPIPE_BIT:
            failures.append("SIGPIPE is not ignored by the tool")
        for number, (command, allowed) in enumerate(ALLOWED.items()):
            # A path of its own per command: a log the recorder wrote into the regular file is no
            # configuration, and the import would rightly say so.
            path = os.path.join(work, f"swapped{number}")
            stop, swapped = threading.Event(), threading.Event()
            swapper = threading.Thread(target=swap, args=(path, stop, swapped))
            swappers.append((swapper, stop))
            swapper.start()
            swapped.wait()
            for attempt in range(args.tries):
                try:
                    reply = remote.request(f"{command}|{path}")
                except (OSError, ConnectionError) as error:
                    failures.append(f"{command}, try {attempt}: no reply ({error}); tool exit code {tool.poll()}")
                    break
                if reply not in allowed:
                    failures.append(f"{command}, try {attempt}: {reply!r}")
                    break
                if reply == ">OK" and command == "Recorder Log|Start":
                    remote.request("Recorder Log|Stop")
            stop.set()
            swapper.join()
        if tool.poll() is not None:
            failures.append(f"the tool ended with exit code {tool.returncode}")
        elif not failures and remote.request("Is Connected") not in {">ERROR COM", ">OK"}:
            failures.append("the tool no longer answers")
    finally:
        for swapper, stop in swappers:
            stop.set()
            swapper.join()
        if tool.poll() is None:
            tool.terminate()
            try:
                tool.wait(10)
            except subprocess.TimeoutExpired:
                tool.kill()
                tool.wait()
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("FAIL:", failure)
    print("ok" if not failures else f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
