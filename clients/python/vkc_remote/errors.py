"""What the client raises: the tool's failure answers by kind, and a connection that closed, broke
or went silent."""
from __future__ import annotations

from typing import TYPE_CHECKING, Any

if TYPE_CHECKING:
    from .records import Progress

__all__ = [
    "RemoteError", "ReplyError", "CommandNotSupported", "ControllerNotConnected", "ConnectionClosed",
    "ProtocolError", "ReplyTimeout", "OperationFailed", "WaitTimeout", "is_failure_reply",
]


class RemoteError(Exception):
    """Base of every failure this module raises about the tool or the connection."""


class ReplyError(RemoteError):
    """The tool answered a sub-request with a failure (or with a reply of the wrong shape)."""

    def __init__(self, request: str, reply: str, why: str = ""):
        """`request` is the sub-request, `reply` what the tool answered, `why` what is wrong with it."""
        self.request = request
        self.reply = reply
        super().__init__(f"{request!r} answered {reply!r}" + (f": {why}" if why else ""))


class CommandNotSupported(ReplyError):
    """The tool does not know the command (an older tool, or a misspelt name)."""


class ControllerNotConnected(ReplyError):
    """The tool has no service connection to a controller ("ERROR COM", a wrong firmware
    version, or a controller request of the command itself failed)."""


class ConnectionClosed(RemoteError, ConnectionError):
    """The connection to the tool is closed, or broke."""


class ProtocolError(ConnectionClosed):
    """A line came that the interface does not send (no start marker): something else
    answers on the port. The connection is closed."""


class ReplyTimeout(RemoteError, TimeoutError):
    """No complete reply line came in time. The connection is closed then: a reply that came
    later would be taken for the answer to the next request."""


class OperationFailed(RemoteError):
    """A long operation (table download, tuning, firmware update) ended in an error state."""

    def __init__(self, progress: "Progress"):
        """`progress` is the last look at the operation, the one that ended it."""
        self.progress = progress
        super().__init__(f"ended with {progress.text!r} at {progress.percent} %")


class WaitTimeout(RemoteError, TimeoutError):
    """A wait helper's condition did not come true in time; `last` is what was seen last."""

    def __init__(self, what: str, last: Any, timeout: float):
        """`what` was waited for; `last` is what was seen last, after `timeout` seconds."""
        self.last = last
        super().__init__(f"{what}: still {last!r} after {timeout:g} s")


# Sub-replies that report a failure, as the tool's commands word them. Status replies
# ("Error|0|...", "Error. Check Error Number!") are not failures of the request; the status
# methods check their own shape instead.
_FAILURE_PREFIXES = (
    "ERROR ",                    # "ERROR COM", "ERROR Exception: ...", "ERROR file does not exist", ...
    "Error ",                    # "Error value out of Range", "Error Parameter not supported", ...
    "SeSo Exception: ",          # the firmware update's failures
    "Unknown sub command: ",
    "Unknown RDP Level",
    "RDP Level unknown",
    "Set RDP Level not successful!",
    "TEC Com Error",
    "WORNG_VERSION_CONNECTED",   # spelt so by the tool
    "Command not supported",
)
_NOT_CONNECTED = ("ERROR COM", "WORNG_VERSION_CONNECTED", "TEC Com Error")


def is_failure_reply(reply: str) -> bool:
    """Whether a sub-reply is one of the tool's failure answers."""
    return reply.startswith(_FAILURE_PREFIXES)


def _failure(request: str, reply: str, why: str = "") -> ReplyError:
    if reply == "Command not supported":
        return CommandNotSupported(request, reply, why)
    if reply in _NOT_CONNECTED:
        return ControllerNotConnected(request, reply, why)
    return ReplyError(request, reply, why)
