"""A client for the remote interface of VKC Service Software (standard library only).

The tool serves the interface when started with `/SeSoTCP_Interface PORT`. One request line is
`>` and one or more sub-requests joined by `<`, each a command name and its fields joined by
`|`, ended by CR; the reply is `>` and one sub-reply per sub-request joined by `<`, ended by
CR LF (an empty line when no sub-request answered).

    from vkc_remote import Client

    with Client("127.0.0.1", 7000, connect_within=30) as tool:
        tool.wait_connected(timeout=60)
        tool.set_parameter("Operation.CH1 Output Stage.Set Current", 1.5)
        tool.write_config()
        print(tool.get_parameter("Monitor.Firmware and Hardware Versions.Serial Number"))

Every failure the tool answers raises a `ReplyError` (or one of its kinds); a connection that
closes or a reply that does not come in time raises `ConnectionClosed` or `ReplyTimeout`.

Numbers: the client asks the tool for numbers with a "." whatever the tool's locale
(`Number Format|Point`), so a script runs alike on every computer; values that are numbers come
back as `int` or `float`, and numbers given to a method may be `int` or `float`. A tool too old
to know the request keeps its locale's numbers, and the methods then return the texts as it
shows them (`number_format` tells which).

One client talks to one tool; the tool serves one client at a time and the next one once the
first has closed. A client may be shared by threads (a lock keeps each request and its reply
together); to drive several controllers at once, start one tool per controller and give each
thread its own client. Every exchange is logged at DEBUG level to the logger "vkc_remote".
"""
from __future__ import annotations

import logging
import re
import socket
import threading
import time
from typing import Any, Callable, Optional, Sequence, Union

from .errors import (CommandNotSupported, ConnectionClosed, ControllerNotConnected, OperationFailed, ProtocolError,
                     RemoteError, ReplyError, ReplyTimeout, WaitTimeout, _failure, is_failure_reply)
from .records import AutoTuningStatus, BootloaderStatus, LookupTableStatus, Message, Progress

__all__ = [
    "Client", "RemoteError", "ReplyError", "CommandNotSupported", "ControllerNotConnected",
    "ConnectionClosed", "ProtocolError", "ReplyTimeout", "OperationFailed", "WaitTimeout", "Progress",
    "LookupTableStatus", "BootloaderStatus", "AutoTuningStatus", "Message", "is_failure_reply", "Value",
    "MAX_SUB_REQUESTS", "POINT", "LOCALE",
]

MAX_SUB_REQUESTS = 64  # the tool refuses longer lines as a whole
POINT = "Point"    # numbers with "." and no group separator, whatever the tool's locale
LOCALE = "Locale"  # numbers as the tool's window shows them
_FORBIDDEN_IN_FIELD = set(">|<")
_log = logging.getLogger("vkc_remote")

#: A value as a method returns it: a number where the tool's text is one, else the text.
Value = Union[int, float, str]


def _field(text: Any) -> str:
    """A field as the wire carries it: ASCII without the separators and control characters.
    A float is written with "." (Python's shortest form that reads back exactly)."""
    text = repr(text) if isinstance(text, float) else str(text)
    for c in text:
        if c in _FORBIDDEN_IN_FIELD or ord(c) < 0x20 or ord(c) >= 0x7F:
            raise ValueError(f"{text!r}: a field may hold printable ASCII except '>', '|' and '<' ({c!r})")
    return text


def _value_text(value: Value) -> str:
    """A value for "Set Parameter" or "Set Setting": a float with ".", and ">" written as "$3E",
    the one place the tool takes it inside a field."""
    return (repr(value) if isinstance(value, float) else str(value)).replace(">", "$3E")


def _sub_request(fields: Sequence[Any]) -> str:
    if not fields:
        raise ValueError("a sub-request needs at least the command name")
    return "|".join(_field(f) for f in fields)


_TUNING_SUCCESS = "Success. Tuning Complete!"
_TUNING_IDLE = "Idle. Press Start to Tune!"
_TABLE_DOWNLOAD_FAILURES = ("Error", "Communication Timeout", "Table Data not valid")


def _integer(request: str, reply: str, text: str) -> int:
    try:
        return int(text)
    except ValueError:
        raise ReplyError(request, reply, f"{text!r} is not a whole number") from None


_POINT_INTEGER = re.compile(r"-?[0-9]+")
_POINT_NUMBER = re.compile(r"[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?")


def _point_value(text: str) -> Value:
    """A number written with "." as the value it is; any other text as it stands."""
    if _POINT_INTEGER.fullmatch(text):
        return int(text)
    if _POINT_NUMBER.fullmatch(text):
        return float(text)
    return text


def _locale_float(text: str) -> float:
    return float(text.replace(",", "."))


class Client:
    """One connection to the remote interface of one running tool."""

    def __init__(self, host: str, port: int, timeout: float = 30.0, connect_within: float = 0.0,
                 on_exchange: Optional[Callable[[str, str], None]] = None, number_format: str = POINT):
        """Connects to the tool at host:port. `timeout` bounds the wait for each reply (a
        request is answered within a cycle or two, longer while the tool reads or writes many
        files); `connect_within` keeps trying to connect for that many seconds, for a tool
        that is still starting. `on_exchange`, if given, sees every request line and its
        reply line (for a log of the session). `number_format` POINT (the default) asks the
        tool for numbers with "." whatever its locale; LOCALE takes them as the tool shows them."""
        if number_format not in (POINT, LOCALE):
            raise ValueError(f"number_format is {POINT!r} or {LOCALE!r}, not {number_format!r}")
        self.host = host
        self.port = port
        self.timeout = timeout
        self.on_exchange = on_exchange
        self.wanted_number_format = number_format
        #: The number format the tool uses on this connection: POINT, or LOCALE (also when the
        #: tool is too old to know the request).
        self.number_format = LOCALE
        self._buffer = b""
        self._lock = threading.Lock()
        self._sock: Optional[socket.socket] = None
        self._connect(connect_within)

    def _connect(self, connect_within: float) -> None:
        deadline = time.monotonic() + connect_within
        while True:
            try:
                self._sock = socket.create_connection((self.host, self.port), timeout=self.timeout)
                break
            except OSError as failure:
                if time.monotonic() >= deadline:
                    raise ConnectionClosed(f"cannot connect to {self.host}:{self.port}: {failure}") from failure
                time.sleep(0.1)
        self._buffer = b""
        self.number_format = LOCALE
        _log.debug("connected to %s:%s", self.host, self.port)
        if self.wanted_number_format == POINT:
            reply = self.call("Number Format", POINT)
            if reply == "OK":
                self.number_format = POINT
            elif reply != "Command not supported":
                raise _failure(f"Number Format|{POINT}", reply or "")

    def reconnect(self, connect_within: float = 0.0) -> None:
        """Closes the connection, if it is open, and connects again (after a `ReplyTimeout`,
        which closes it, or a tool that was restarted), trying for `connect_within` seconds."""
        with self._lock:
            self._close()
        self._connect(connect_within)

    # -- connection -----------------------------------------------------------------------

    def close(self) -> None:
        """Closes the connection; the tool then serves its next client. Wait for the reply of
        the last request first: the tool drops the replies of a client that has gone."""
        with self._lock:
            self._close()

    def _close(self) -> None:
        if self._sock is not None:
            self._sock.close()
            self._sock = None

    def __enter__(self) -> "Client":
        """The client itself; leaving the block closes it."""
        return self

    def __exit__(self, *exc: object) -> None:
        """Closes the connection."""
        self.close()

    def request(self, *sub_requests: Sequence[Any]) -> list[str]:
        """Sends one line of sub-requests, each a sequence of fields (the command name first),
        and returns the sub-replies in order, unchecked. A command may give no sub-reply
        ("DSO|GET ALL DATA" with nothing recorded), so the list can be shorter."""
        if not 1 <= len(sub_requests) <= MAX_SUB_REQUESTS:
            raise ValueError(f"a line holds 1 to {MAX_SUB_REQUESTS} sub-requests, not {len(sub_requests)}")
        line = "<".join(_sub_request(fields) for fields in sub_requests)
        reply = self.request_line(line)
        # A bare CR LF means no sub-reply at all; ">" alone is one empty sub-reply.
        return reply[1:].split("<") if reply else []

    def request_line(self, line: str) -> str:
        """Sends the request text `line` (without `>` and CR) and returns the reply line
        without its CR LF: `>` and the sub-replies, or "" when none answered."""
        with self._lock:
            if self._sock is None:
                raise ConnectionClosed("the connection is closed")
            try:
                self._sock.sendall(b">" + line.encode("ascii") + b"\r")
            except OSError as failure:
                self._close()
                raise ConnectionClosed(f"sending {line!r}: {failure}") from failure
            reply = self._read_reply(line)
        _log.debug("sent %r, answered %r", line, reply)
        if self.on_exchange:
            self.on_exchange(line, reply)
        return reply

    def _read_reply(self, line: str) -> str:
        deadline = time.monotonic() + self.timeout
        while b"\r\n" not in self._buffer:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                self._close()
                raise ReplyTimeout(f"no reply to {line!r} within {self.timeout:g} s")
            self._sock.settimeout(remaining)
            try:
                chunk = self._sock.recv(65536)
            except socket.timeout:
                continue
            except OSError as failure:
                self._close()
                raise ConnectionClosed(f"waiting for the reply to {line!r}: {failure}") from failure
            if not chunk:
                self._close()
                raise ConnectionClosed(f"the tool closed the connection before it answered {line!r}")
            self._buffer += chunk
        raw, self._buffer = self._buffer.split(b"\r\n", 1)
        reply = raw.decode("ascii", errors="replace")
        if reply and not reply.startswith(">"):
            self._close()
            raise ProtocolError(f"{line!r}: a reply line without its start marker: {reply[:200]!r}")
        return reply

    def call(self, *fields: Any) -> Optional[str]:
        """Sends one sub-request and returns its sub-reply unchecked (None when there is none)."""
        replies = self.request(fields)
        if len(replies) > 1:
            raise ReplyError(_sub_request(fields), "<".join(replies), "more than one sub-reply")
        return replies[0] if replies else None

    def _checked(self, *fields: Any) -> str:
        """The sub-reply; failures raise."""
        reply = self.call(*fields)
        request = _sub_request(fields)
        if reply is None:
            raise ReplyError(request, "", "no sub-reply")
        if is_failure_reply(reply):
            raise _failure(request, reply)
        return reply

    def _ok(self, *fields: Any) -> None:
        """For commands that answer "OK" when they did what was asked; anything else raises."""
        reply = self.call(*fields)
        if reply != "OK":
            known = reply is not None and is_failure_reply(reply)
            raise _failure(_sub_request(fields), reply or "", "" if known else "expected OK")

    def _status(self, count: int, *fields: Any) -> list[str]:
        """A status reply of `count` fields joined by "|"; any other answer raises."""
        reply = self.call(*fields)
        parts = (reply or "").split("|")
        if reply is None or len(parts) != count:
            raise _failure(_sub_request(fields), reply or "", f"expected {count} fields joined by '|'")
        return parts

    def _value(self, text: str) -> Value:
        """A value text of this connection as the number it is, where it is one (POINT only)."""
        return _point_value(text) if self.number_format == POINT else text

    def _float(self, text: str) -> float:
        return float(text) if self.number_format == POINT else _locale_float(text)

    # -- configuration files and the controller's configuration ---------------------------

    def import_config(self, path: str) -> None:
        """Loads an INI file into the window's controls ("Write Config" sends them)."""
        self._ok("Import Config", path)

    def compare_config(self, path: str) -> list[str]:
        """The configuration keys whose value in the INI file differs from the controller's (an
        empty list when the file holds the controller's values). Nothing in the tool changes."""
        fields = ("Compare Config", path)
        reply = self._checked(*fields)
        count, *keys = reply.split("|")
        if not count.isdigit() or int(count) != len(keys):
            raise _failure(_sub_request(fields), reply, "expected the number of keys, then the keys, joined by '|'")
        return keys

    def export_config(self, path: str) -> None:
        """Writes the controls' values to an INI file ("Read Config" first brings them up to date)."""
        self._ok("Export Config", path)

    def write_config(self) -> None:
        """Writes every filled control to the controller in the next cycle."""
        self._ok("Write Config")

    def read_config(self) -> None:
        """Reads every parameter from the controller in the next cycle."""
        self._ok("Read Config")

    def import_expert_tmeas(self, from_any_file: bool) -> None:
        """Whether later imports take the temperature-measurement settings from files of any
        serial number (True, the tool's "Yes") or only from files of this controller's."""
        self._ok("Import Expert TMeas", "Yes" if from_any_file else "No")

    def temp_adc_calibration(self, default_set: str) -> None:
        """Loads a sensor's default measurement settings ("PT100", "PT1000", "NTC18K", ...)."""
        self._ok("Temp ADC Calibration", "Load Hardware depending Default Settings", default_set)

    # -- single values --------------------------------------------------------------------

    def set_parameter(self, name: str, value: Value) -> None:
        """Puts `value` (a number, or a text as typed in the window) into the control `name`
        (remote/remote_names.json); "Write Config" sends it."""
        self._ok("Set Parameter", name, _value_text(value))

    def get_parameter(self, name: str) -> Value:
        """The value the last read put into the readable `name` ("" when none): a number
        where it is one, else the text."""
        return self._value(self._checked("Get Parameter", name))

    def list_settings(self) -> list[str]:
        """Every key of the configuration files (the keys of an exported INI file), in order."""
        return self._checked("List Settings").split("|")

    def get_setting(self, key: str) -> Value:
        """The controller's value of a configuration key as last read: a number in full, or a
        selection's or text's text."""
        return self._value(self._checked("Get Setting", key))

    def set_setting(self, key: str, value: Value) -> None:
        """Fills the input of a configuration key for the next "Write Config", as an import
        does: a number, a selection by its text or its number, or a text."""
        self._ok("Set Setting", key, _value_text(value))

    def write_zrcom_parameter(self, number: int, instance: int, value: Union[int, float]) -> None:
        """Writes one value straight to the controller by its ZrCom number: an `int` as an
        integer, a `float` as a float; returns once the controller acknowledged it."""
        kind = "FLOAT" if isinstance(value, float) else "INT"
        if kind == "FLOAT" and self.number_format != POINT:
            raise ValueError("a float needs the point number format (a newer tool)")
        self._ok("Write ZrComParameter", int(number), int(instance), kind, value if kind == "FLOAT" else int(value))

    def read_zrcom_parameter(self, number: int, instance: int) -> Union[int, float]:
        """Reads a value straight from the controller: a float or an int by its type."""
        reply = self._checked("Read ZrComParameter", int(number), int(instance))
        request = f"Read ZrComParameter|{number}|{instance}"
        try:
            return float(reply) if "E" in reply else int(reply)
        except ValueError:
            raise ReplyError(request, reply, "not a number") from None

    # -- the controller's state -----------------------------------------------------------

    def connection_state(self) -> str:
        """"OK", "Reset is pending", "ERROR COM" or "WORNG_VERSION_CONNECTED", as the tool says."""
        return self.call("Is Connected") or ""

    def is_connected(self) -> bool:
        """Whether the tool has a service connection to a controller."""
        return self.connection_state() == "OK"

    def wait_connected(self, timeout: float, interval: float = 0.2) -> None:
        """Waits until the tool has a service connection (and no reset is pending)."""
        deadline = time.monotonic() + timeout
        while (state := self.connection_state()) != "OK":
            if time.monotonic() >= deadline:
                raise WaitTimeout("Is Connected", state, timeout)
            time.sleep(interval)

    def get_messages(self) -> list[Message]:
        """The box and status texts this connection has not been given yet, oldest first (at
        most 100 a call; call again for the rest)."""
        reply = self._checked("Get Messages")
        messages = []
        for field in reply.split("|") if reply else []:
            stamp, kind, text = (field.split(" ", 2) + ["", ""])[:3]
            messages.append(Message(stamp, kind, text))
        return messages

    def reset_tec(self) -> None:
        """Resets the controller in the next cycle; `wait_connected` waits for it to return."""
        self._ok("Reset TEC")

    def is_flash_ready(self) -> bool:
        """Whether the controller's flash memory is ready (its reset button is enabled)."""
        return self._checked("IsFlashReady") == "Yes"

    def get_rdp_level(self) -> int:
        """The read-out protection level, 0 to 2."""
        reply = self._checked("JTAG RDP", "Get RDP Level")
        if not reply.startswith("RDP Level "):
            raise ReplyError("JTAG RDP|Get RDP Level", reply, "expected 'RDP Level N'")
        return _integer("JTAG RDP|Get RDP Level", reply, reply.removeprefix("RDP Level "))

    def set_rdp_level(self, level: int) -> None:
        """Changes the read-out protection. Level 2 cannot be undone."""
        self._ok("JTAG RDP", "Set RDP Level", f"RDP Level {int(level)}")

    # -- recorder -------------------------------------------------------------------------

    def dso_set_record_mode(self, mode: int) -> None:
        """Sets the controller's recorder mode."""
        self._ok("DSO", "SET RECORD MODE", int(mode))

    def dso_set_record_id(self, record_id: int) -> None:
        """Sets which values the controller's recorder records."""
        self._ok("DSO", "SET RECORD ID", int(record_id))

    def dso_get_all_data(self) -> list[list[float]]:
        """The newest recorded samples (at most 1000), as six channels of values: CH1 object
        temperature, current, control variable, then the same for CH2. Six empty lists while
        nothing is recorded."""
        reply = self.call("DSO", "GET ALL DATA")
        if reply is None:
            return [[] for _ in range(6)]
        request = "DSO|GET ALL DATA"
        parts = reply.split("|")
        if parts[0] != "OK":
            raise _failure(request, parts[0] if is_failure_reply(parts[0]) else reply)
        if len(parts) != 8 or parts[7] != "":
            raise ReplyError(request, reply[:200], "expected OK and six groups")
        try:
            return [[self._float(v) for v in group.split(";")] for group in parts[1:7]]
        except ValueError:
            raise ReplyError(request, reply[:200], "a value is not a number") from None

    def recorder_log_start(self, path: str) -> None:
        """Starts the real-time CSV log of the recorder into `path`."""
        self._ok("Recorder Log", "Start", path)

    def recorder_log_stop(self) -> None:
        """Stops the real-time CSV log and closes its file."""
        self._ok("Recorder Log", "Stop")

    # -- firmware update ------------------------------------------------------------------

    def bootloader_start(self, hex_path: str) -> None:
        """Starts a firmware update with the hex file; follow it with `wait_bootloader`."""
        self._ok("Bootloader", "Start", hex_path)

    def bootloader_cancel(self) -> None:
        """Cancels a running firmware update."""
        self._ok("Bootloader", "Cancel")

    def bootloader_status(self) -> BootloaderStatus:
        """The firmware update's state, percent and error text."""
        state, percent, error_text = self._status(3, "Bootloader", "Get Status")
        return BootloaderStatus(state, int(percent) if percent.isdigit() else None, error_text)

    def bootloader_progress(self) -> Progress:
        """The firmware update as a Progress (for `wait_for`)."""
        s = self.bootloader_status()
        return Progress(s.percent or 0, s.error_text or s.state, done=s.state == "Successful",
                        failed=s.state == "Error", status=s)

    def wait_bootloader(self, timeout: float, on_progress: Optional[Callable[[Progress], None]] = None) -> Progress:
        """Follows the firmware update to its end (see `wait_for`)."""
        return self.wait_for(self.bootloader_progress, timeout, on_progress)

    # -- lookup tables --------------------------------------------------------------------

    def lookup_table_load(self, path: str) -> None:
        """Loads and checks a CSV table; a bad file raises with the tool's error text."""
        self._ok("Lookup Table", "Load", path)

    def lookup_table_download(self, channel: int) -> None:
        """Starts sending the loaded table; follow it with `wait_lookup_table_download`."""
        self._ok("Lookup Table", "Download", int(channel))

    def lookup_table_cancel(self, channel: int) -> None:
        """Stops the table the channel executes."""
        self._ok("Lookup Table", "Cancel", int(channel))

    def lookup_table_status(self, channel: int) -> LookupTableStatus:
        """The download as the page shows it."""
        request = f"Lookup Table|Get Status|{channel}"
        text, percent, file_name, records = self._status(4, "Lookup Table", "Get Status", int(channel))
        reply = "|".join((text, percent, file_name, records))
        return LookupTableStatus(text, _integer(request, reply, percent), file_name, _integer(request, reply, records))

    def lookup_table_progress(self, channel: int) -> Progress:
        """The download as a Progress (for `wait_for`)."""
        s = self.lookup_table_status(channel)
        failed = s.text.startswith(_TABLE_DOWNLOAD_FAILURES)
        return Progress(s.percent, s.text, done=s.percent >= 100 and not failed, failed=failed, status=s)

    def wait_lookup_table_download(self, channel: int, timeout: float,
                                   on_progress: Optional[Callable[[Progress], None]] = None) -> Progress:
        """Follows the table download to its end (see `wait_for`)."""
        return self.wait_for(lambda: self.lookup_table_progress(channel), timeout, on_progress)

    # -- auto tuning ----------------------------------------------------------------------

    def auto_tuning_start(self, channel: int) -> None:
        """Starts the controller's tuning of the channel; follow it with `wait_auto_tuning`."""
        self._ok("Auto Tuning", "Start", int(channel))

    def auto_tuning_cancel(self, channel: int) -> None:
        """Cancels the channel's tuning."""
        self._ok("Auto Tuning", "Cancel", int(channel))

    def auto_tuning_status(self, channel: int) -> AutoTuningStatus:
        """The channel's tuning as the page shows it."""
        text, percent = self._status(2, "Auto Tuning", "Get Status", int(channel))
        return AutoTuningStatus(text, _integer(f"Auto Tuning|Get Status|{channel}", f"{text}|{percent}", percent))

    def auto_tuning_progress(self, channel: int) -> Progress:
        """The channel's tuning as a Progress (for `wait_for`)."""
        s = self.auto_tuning_status(channel)
        # A tuning that falls back to idle before it succeeded was cancelled.
        return Progress(s.percent, s.text, done=s.text == _TUNING_SUCCESS,
                        failed=s.text.startswith("Error") or s.text == _TUNING_IDLE, status=s)

    def wait_auto_tuning(self, channel: int, timeout: float,
                         on_progress: Optional[Callable[[Progress], None]] = None) -> Progress:
        """Follows the channel's tuning to its end (see `wait_for`)."""
        return self.wait_for(lambda: self.auto_tuning_progress(channel), timeout, on_progress)

    def auto_tuning_results(self, channel: int) -> list[Value]:
        """The twelve result values in the window's order (numbers where they are numbers)."""
        return [self._value(v) for v in self._status(12, "Auto Tuning", "Get Results", int(channel))]

    def auto_tuning_copy(self, channel: int, slow_pi: bool = False) -> None:
        """Puts the results (the slow PI values with `slow_pi`) into the channel's settings
        and writes them, as the window's "Write Auto Tuning Results to TEC"."""
        self._ok("Auto Tuning", "Copy", int(channel), 1 if slow_pi else 0)

    # -- waiting for long operations ------------------------------------------------------

    @staticmethod
    def wait_for(progress_fn: Callable[[], Progress], timeout: float,
                 on_progress: Optional[Callable[[Progress], None]] = None,
                 interval: float = 0.2, settle: float = 3.0) -> Progress:
        """Polls `progress_fn` until it reports the operation finished: returns the last
        Progress when done, raises OperationFailed when failed and WaitTimeout after `timeout`
        seconds. `on_progress` sees every Progress whose percent or text changed.

        The work a request starts runs in the tool's next cycle, so the first looks may still
        show the end of an earlier run. A finished state counts once a running one has been
        seen, or when it has stood for `settle` seconds (a short operation may run between
        two looks)."""
        started = time.monotonic()
        deadline = started + timeout
        seen_running = False
        last = None
        while True:
            progress = progress_fn()
            if on_progress and (last is None or (progress.percent, progress.text) != (last.percent, last.text)):
                on_progress(progress)
            last = progress
            now = time.monotonic()
            if not progress.finished:
                seen_running = True
            elif seen_running or now - started >= settle:
                if progress.failed:
                    raise OperationFailed(progress)
                return progress
            if now >= deadline:
                raise WaitTimeout("waiting for the operation", progress.text, timeout)
            time.sleep(interval)
