"""The exception for a file the picture library cannot read or write, worded
by the library: its line for the failure and its text for the status, as
every door of the project shows them."""
import ctypes
import os

from . import host_records as records


class XwdError(OSError):
    """A file the filter cannot read or write. str() is "PATH: REASON:
    STATUS", as xwdtool shows it; `reason` is the library's line, verbatim
    ("too short to hold its image: ... the file has 188"), `status` its
    status and `status_name` the library's text for it ("truncated (-103)"),
    `path` the file."""

    def __init__(self, path, reason, status=None, status_name=None):
        shown = ": ".join(part for part in (reason, status_name) if part)
        super().__init__(f"{path}: {shown}")
        self.path = path
        self.reason = reason
        self.status = status
        self.status_name = status_name

    def __reduce__(self):
        # Rebuilt from its own fields, so that it crosses process pools.
        return type(self), (self.path, self.reason, self.status, self.status_name)


def status_text(libraries, status):
    """The library's "bad format (-9)"."""
    text = ctypes.create_string_buffer(records.STATUS_TEXT_BYTES)
    libraries.picture.xwdPictureStatusText(status, text, len(text))
    return text.value.decode("utf-8", "replace")


def picture_error(libraries, path, status, error):
    """The XwdError of a failed call: the library's message (where it left
    one in `error`, an XwdPictureError) and its text for the status."""
    message = error.message.decode("utf-8", "replace") if error is not None else ""
    return XwdError(path, message, status, status_text(libraries, status))


def name_bytes(path):
    """The path as the library takes it; one with an embedded NUL is refused
    as Python's own open() refuses it."""
    name = os.fsencode(os.fspath(path))
    if b"\0" in name:
        raise ValueError("embedded null byte")
    return name
