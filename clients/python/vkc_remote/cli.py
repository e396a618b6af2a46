"""`vkc-remote`: the remote interface of a running VKC Service Software from a shell.

    vkc-remote [--host H] [--port P] [--json] COMMAND ...

Each run connects, asks for numbers with "." whatever the tool's locale, carries out one
command, waits for what it started where the command says so, and exits with

    0  done
    1  refused or failed (the tool's answer is printed), or the tool could not be reached
    2  a usage error (the command line)
    3  no controller: the tool has no service connection to one

With --json it prints one JSON object (numbers as numbers) instead of plain text; a failure
prints {"error": TEXT} and exits as above. Long operations (flash, table, tune) show a progress
bar on a terminal and wait for their end.
"""
from __future__ import annotations

import argparse
import json
import os
import sys
from typing import Any, Callable, Optional, Sequence

from . import __version__
from .client import (Client, ConnectionClosed, ControllerNotConnected, OperationFailed, Progress,
                     RemoteError, Value, WaitTimeout, is_failure_reply)

EXIT_DONE, EXIT_FAILED, EXIT_USAGE, EXIT_NO_CONTROLLER = 0, 1, 2, 3
SERIAL_NUMBER = "Monitor.Firmware and Hardware Versions.Serial Number"
FIRMWARE_VERSION = "Monitor.Firmware and Hardware Versions.Firmware Version"


def _is_key(name: str) -> bool:
    """A configuration-file key (`label_PAR_TEC1_Set_I`) rather than a remote name."""
    return name.startswith("label")


def _absolute(path: str) -> str:
    """The tool takes relative paths from its own working directory, not the shell's."""
    return os.path.abspath(path)


class _ProgressBar:
    """A one-line bar on standard error while it is a terminal; silent otherwise."""

    def __init__(self, what: str):
        self.what = what
        self.stream = sys.stderr
        self.shown = self.stream.isatty()

    def __call__(self, progress: Progress) -> None:
        if not self.shown:
            return
        width = 30
        filled = max(0, min(width, progress.percent * width // 100))
        text = progress.text[:40]
        self.stream.write(f"\r{self.what} [{'#' * filled}{'.' * (width - filled)}] {progress.percent:3d} % {text:<40}")
        self.stream.flush()

    def end(self) -> None:
        if self.shown:
            self.stream.write("\n")
            self.stream.flush()


def _follow(what: str, wait: Callable[[Callable[[Progress], None]], Progress]) -> Progress:
    bar = _ProgressBar(what)
    try:
        return wait(bar)
    finally:
        bar.end()


# Each command returns the JSON object it reports; `text` holds its plain form.
def _status(tool: Client, args: argparse.Namespace) -> dict:
    state = tool.connection_state()
    result: dict[str, Any] = {"connected": state == "OK", "state": state}
    if state == "OK":
        result["serial_number"] = tool.get_parameter(SERIAL_NUMBER)
        result["firmware_version"] = tool.get_parameter(FIRMWARE_VERSION)
    result["text"] = " ".join(f"{key}={value}" for key, value in result.items())
    if state != "OK":
        raise _NoController(result)
    return result


def _get(tool: Client, args: argparse.Namespace) -> dict:
    value = tool.get_setting(args.name) if _is_key(args.name) else tool.get_parameter(args.name)
    return {"name": args.name, "value": value, "text": str(value)}


def _value_argument(text: str) -> Value:
    """A value as typed on the command line: a number with "." where it is one."""
    try:
        return int(text)
    except ValueError:
        pass
    try:
        return float(text)
    except ValueError:
        return text


def _set(tool: Client, args: argparse.Namespace) -> dict:
    value = _value_argument(args.value)
    if _is_key(args.name):
        tool.set_setting(args.name, value)
    else:
        tool.set_parameter(args.name, value)
    if args.write:
        tool.write_config()
    return {"name": args.name, "value": value, "written": args.write,
            "text": f"{args.name} = {args.value}" + (" written" if args.write else " (not written yet)")}


def _export(tool: Client, args: argparse.Namespace) -> dict:
    path = _absolute(args.file)
    tool.export_config(path)
    return {"file": path, "text": f"exported to {path}"}


def _import(tool: Client, args: argparse.Namespace) -> dict:
    path = _absolute(args.file)
    tool.import_config(path)
    if args.write:
        tool.write_config()
    return {"file": path, "written": args.write, "text": f"imported {path}" + (" and written" if args.write else "")}


def _compare(tool: Client, args: argparse.Namespace) -> dict:
    path = _absolute(args.file)
    keys = tool.compare_config(path)
    lines = [f"{len(keys)} differ from the controller: {path}"] + keys
    return {"file": path, "differing": keys, "text": "\n".join(lines)}


def _flash(tool: Client, args: argparse.Namespace) -> dict:
    path = _absolute(args.hex)
    tool.bootloader_start(path)
    end = _follow("flash", lambda bar: tool.wait_bootloader(args.wait, on_progress=bar))
    return {"file": path, "state": end.text, "text": f"firmware {path}: {end.text}"}


def _table(tool: Client, args: argparse.Namespace) -> dict:
    path = _absolute(args.file)
    tool.lookup_table_load(path)
    tool.lookup_table_download(args.channel)
    end = _follow("table", lambda bar: tool.wait_lookup_table_download(args.channel, args.wait, on_progress=bar))
    status = end.status
    return {"file": path, "channel": args.channel, "state": end.text, "records": status.records,
            "text": f"table {path} on CH{args.channel}: {end.text} ({status.records} records)"}


def _tune(tool: Client, args: argparse.Namespace) -> dict:
    tool.auto_tuning_start(args.channel)
    end = _follow("tune", lambda bar: tool.wait_auto_tuning(args.channel, args.wait, on_progress=bar))
    results = tool.auto_tuning_results(args.channel)
    if args.copy:
        tool.auto_tuning_copy(args.channel)
    return {"channel": args.channel, "state": end.text, "results": results, "copied": args.copy,
            "text": f"CH{args.channel}: {end.text}; results {' '.join(str(r) for r in results)}"
                    + ("; copied to the controller" if args.copy else "")}


def _log(tool: Client, args: argparse.Namespace) -> dict:
    if args.action == "start":
        if not args.file:
            raise _UsageError("log start needs the FILE to log into")
        path = _absolute(args.file)
        tool.recorder_log_start(path)
        return {"logging": True, "file": path, "text": f"logging into {path}"}
    tool.recorder_log_stop()
    return {"logging": False, "text": "logging stopped"}


def _messages(tool: Client, args: argparse.Namespace) -> dict:
    messages = []
    while batch := tool.get_messages():
        messages.extend(batch)
    return {"messages": [{"time": m.time, "kind": m.kind, "text": m.text} for m in messages],
            "text": "\n".join(f"{m.time} {m.kind}: {m.text}" for m in messages)}


def _send(tool: Client, args: argparse.Namespace) -> dict:
    line = args.line.removeprefix(">")
    reply = tool.request_line(line)
    sub_replies = reply[1:].split("<") if reply else []
    result = {"request": line, "reply": reply, "sub_replies": sub_replies, "text": reply}
    failures = [r for r in sub_replies if is_failure_reply(r)]
    if any(r in ("ERROR COM", "WORNG_VERSION_CONNECTED") for r in failures):
        raise _NoController(result)
    if failures:
        raise _Refused(result)
    return result


class _Refused(Exception):
    """The tool answered with a failure (exit code 1); carries what was reported."""

    def __init__(self, result: dict):
        super().__init__(result["reply"])
        self.result = result


class _UsageError(Exception):
    """The command line asks for something the command cannot do (exit code 2)."""


class _NoController(Exception):
    """The tool answers, but has no controller (exit code 3); carries what was reported."""

    def __init__(self, result: dict):
        super().__init__(result["state"])
        self.result = result


def _parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(prog="vkc-remote", description=__doc__.split("\n\n")[0],
                     epilog="Exit codes: 0 done, 1 refused or failed, 2 usage, 3 no controller.")
    parser.add_argument("--host", default="127.0.0.1", help="the tool's host (default 127.0.0.1)")
    parser.add_argument("--port", type=int, default=7000, help="its /SeSoTCP_Interface port (default 7000)")
    parser.add_argument("--json", action="store_true", help="print one JSON object, numbers as numbers")
    parser.add_argument("--timeout", type=float, default=30.0, help="seconds to wait for each reply (default 30)")
    parser.add_argument("--connect-within", type=float, default=0.0,
                        help="seconds to keep trying to reach a tool that is still starting (default 0)")
    parser.add_argument("--version", action="version", version=f"vkc-remote {__version__}")
    commands = parser.add_subparsers(dest="command", required=True, metavar="COMMAND")

    def command(name: str, run: Callable[[Client, argparse.Namespace], dict], help_text: str,
                wait: Optional[float] = None) -> argparse.ArgumentParser:
        sub = commands.add_parser(name, help=help_text, description=help_text)
        sub.set_defaults(run=run)
        if wait is not None:
            sub.add_argument("--wait", type=float, default=wait, help=f"seconds to wait for the end (default {wait:g})")
        return sub

    command("status", _status, "whether the tool has a controller, its serial number and firmware version")
    get = command("get", _get, "a value by its remote name or configuration key (label_...)")
    get.add_argument("name", metavar="NAME_OR_KEY")
    set_ = command("set", _set, "fill a setting for the next write; --write writes it now")
    set_.add_argument("name", metavar="NAME_OR_KEY")
    set_.add_argument("value", metavar="VALUE")
    set_.add_argument("--write", action="store_true", help="write the configuration afterwards")
    command("export", _export, "write the window's values into an INI file").add_argument("file", metavar="FILE")
    imp = command("import", _import, "load an INI file into the window; --write writes it to the controller")
    imp.add_argument("file", metavar="FILE")
    imp.add_argument("--write", action="store_true", help="write the configuration afterwards")
    command("compare", _compare, "the keys whose value in an INI file differs from the controller's (changes nothing)"
            ).add_argument("file", metavar="FILE")
    command("flash", _flash, "update the firmware from a hex file and wait for the end", wait=600).add_argument(
        "hex", metavar="HEX")
    table = command("table", _table, "load a lookup table and download it, waiting for the end", wait=300)
    table.add_argument("file", metavar="FILE")
    table.add_argument("--channel", type=int, choices=(1, 2), required=True)
    tune = command("tune", _tune, "auto-tune a channel and print its results; --copy takes them over", wait=1800)
    tune.add_argument("--channel", type=int, choices=(1, 2), required=True)
    tune.add_argument("--copy", action="store_true", help="write the PID results to the controller")
    command("messages", _messages, "the message boxes and status texts the tool kept, with their times")
    send = command("send", _send, "send one request line as it stands (>A|x<B) and print the reply line")
    send.add_argument("line", metavar="LINE")
    log = command("log", _log, "start or stop the real-time recorder log")
    log.add_argument("action", choices=("start", "stop"))
    log.add_argument("file", metavar="FILE", nargs="?")
    return parser


def _report(args: argparse.Namespace, result: dict) -> None:
    text = result.pop("text")
    print(json.dumps({"command": args.command, **result}) if args.json else text)


def _fail(args: argparse.Namespace, message: str, code: int) -> int:
    if args.json:
        print(json.dumps({"command": args.command, "error": message}))
    else:
        print(f"vkc-remote {args.command}: {message}", file=sys.stderr)
    return code


def main(argv: Optional[Sequence[str]] = None) -> int:
    """Runs one command line; returns the exit code (see the module's text)."""
    args = _parser().parse_args(argv)
    try:
        with Client(args.host, args.port, timeout=args.timeout, connect_within=args.connect_within) as tool:
            _report(args, args.run(tool, args))
        return EXIT_DONE
    except _UsageError as failure:
        return _fail(args, str(failure), EXIT_USAGE)
    except _NoController as failure:
        _report(args, failure.result)
        return EXIT_NO_CONTROLLER
    except _Refused as failure:
        _report(args, failure.result)
        return EXIT_FAILED
    except ControllerNotConnected as failure:
        return _fail(args, f"no controller: {failure}", EXIT_NO_CONTROLLER)
    except OperationFailed as failure:
        return _fail(args, str(failure), EXIT_FAILED)
    except (WaitTimeout, ConnectionClosed, RemoteError) as failure:
        return _fail(args, str(failure), EXIT_FAILED)


if __name__ == "__main__":
    sys.exit(main())
