"""Simulated controllers and tools (offscreen) for the end-to-end tests of the Python client.

Everything runs in one scratch folder made with mkdtemp, on free ports; leaving the `with`
block kills each started process by its pid, also after a failure, and prints the tail of
each log when the block failed.
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from remote_line import free_port  # noqa: E402


def test_arguments(description):
    """The programs under test and the source folder, as CTest passes them."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--service", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--source", required=True)
    return parser.parse_args()


def value_word(value):
    """A float value as the controller is sent it: four bytes, big-endian, in hex."""
    return struct.pack(">f", float(value)).hex().upper()


class Rig:
    def __init__(self, service, sim):
        self.service = os.path.abspath(service)
        self.sim = os.path.abspath(sim)
        self.work = tempfile.mkdtemp(prefix="vkc-client-test-")
        self._processes = []  # (name, Popen, log path)

    def path(self, *parts):
        return os.path.join(self.work, *parts)

    def start_sim(self, name, *options, port=None):
        """Starts a simulated controller that logs every request and answer on `port` (a free
        one by default); its TCP port."""
        port = port or free_port()
        self._start(name, [self.sim, "--port", str(port), "--verbose", *options], dict(os.environ))
        return port

    def start_tool(self, name, controller_port, *switches, locale=None):
        """Starts the tool against the controller at 127.0.0.1:controller_port, with its own
        home folder (settings) and remote port, in the user locale `locale` (LC_ALL) if given;
        the remote port."""
        port = free_port()
        home = self.path(name)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
                   XDG_DATA_HOME=os.path.join(home, "data"), VKC_CONTROLLER_PORT=str(controller_port))
        if locale:
            env["LC_ALL"] = locale
        os.makedirs(home)
        self._start(name, [self.service, "/IP", "127.0.0.1", "/SeSoTCP_Interface", str(port), *switches], env)
        return port

    def _start(self, name, command, env):
        log = self.path(f"{name}.log")
        with open(log, "w") as out:
            process = subprocess.Popen(command, stdout=out, stderr=subprocess.STDOUT, env=env, cwd=self.work)
        self._processes.append((name, process, log))

    def log(self, name):
        with open(self.path(f"{name}.log"), errors="replace") as text:
            return text.read()

    def __enter__(self):
        return self

    def __exit__(self, failure_type, failure, trace):
        for _, process, _ in self._processes:
            process.kill()
            process.wait()
        if failure_type is not None:
            for name, _, log in self._processes:
                print(f"--- {name} (last lines of {os.path.basename(log)})", file=sys.stderr)
                print(self.log(name)[-3000:], file=sys.stderr)
        shutil.rmtree(self.work, ignore_errors=True)
        return False
