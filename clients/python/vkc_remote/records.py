"""What the tool reports of its long operations and its messages, as the client returns it."""
from __future__ import annotations

import dataclasses
from typing import Optional

__all__ = ["Progress", "LookupTableStatus", "BootloaderStatus", "AutoTuningStatus", "Message"]


@dataclasses.dataclass(frozen=True)
class Progress:
    """One look at a long operation: `done` (finished well), `failed` (finished badly), or
    neither (still running); `percent` 0 to 100 and the tool's status text."""
    percent: int
    text: str
    done: bool = False
    failed: bool = False
    status: object = None  # the status record it was made from

    @property
    def finished(self) -> bool:
        """Whether the operation has ended, well or badly."""
        return self.done or self.failed


@dataclasses.dataclass(frozen=True)
class LookupTableStatus:
    """The lookup-table download as the page shows it: status text, percent, the file whose
    records were sent and their number."""
    text: str
    percent: int
    file_name: str
    records: int


@dataclasses.dataclass(frozen=True)
class BootloaderStatus:
    """The firmware update: its state, percent and the error text of a failed one."""
    state: str                 # "Idle", "Running", "Successful" or "Error"
    percent: Optional[int]     # None when the tool gives no number
    error_text: str


@dataclasses.dataclass(frozen=True)
class AutoTuningStatus:
    """The auto tuning of one channel: the page's status text and progress."""
    text: str
    percent: int


@dataclasses.dataclass(frozen=True)
class Message:
    """A message box's or the status line's text as the tool showed it: when (the tool's local
    time, "YYYY-MM-DDTHH:MM:SS.mmm"), `kind` "box", "status" or "event" (a link lost or regained, what a write did), and the text (line breaks as ". ")."""
    time: str
    kind: str
    text: str
