"""The exception for a file the filter cannot read or write, with the
statuses named as xwdtool names them."""
from . import host_records as records

_STATUS_NAMES = {
    records.STATUS_OK: "ok",
    0: "no image data",
    records.STATUS_NO_MEMORY: "no memory",
    records.STATUS_WRITE_FAILED: "write failed",
    records.STATUS_READ_FAILED: "read failed",
    records.STATUS_NO_FILE_NAME: "no file name",
    records.STATUS_BAD_FORMAT: "bad format",
    records.STATUS_OPEN_FAILED: "open failed",
    records.STATUS_NULL_ARGUMENT: "null argument",
    records.STATUS_CREATE_FAILED: "create failed",
    records.STATUS_FORMAT_UNSUPPORTED: "format unsupported",
    records.STATUS_BAD_BITS_PER_PIXEL: "bad bits per pixel",
    records.STATUS_TRUNCATED: "truncated",
    records.STATUS_INCONSISTENT_HEADER: "inconsistent header",
}

# What a status means for a file being read, before its name.
_READ_MEANINGS = {
    records.STATUS_BAD_FORMAT: "not a readable XWD file",
    records.STATUS_OPEN_FAILED: "cannot open",
    records.STATUS_READ_FAILED: "cannot read, or cut short",
    records.STATUS_TRUNCATED: "cut short inside its image",
    records.STATUS_INCONSISTENT_HEADER: "cannot show its pixels",
}


def status_name(status):
    """"bad format (-9)"; an unknown code gives "status -42 (-42)"."""
    return f"{_STATUS_NAMES.get(status, f'status {status}')} ({status})"


class XwdError(OSError):
    """A file the filter cannot read or write. str() names the file and the
    reason; `status` is the module's or the host library's status, `path`
    the file."""

    def __init__(self, path, reason, status=None):
        super().__init__(f"{path}: {reason}")
        self.path = path
        self.reason = reason
        self.status = status

    def __reduce__(self):
        # Rebuilt from its own fields, so that it crosses process pools.
        return type(self), (self.path, self.reason, self.status)


def read_error(path, status, detail=""):
    """The XwdError for a failed read, worded as xwdtool words it: what the
    status means, the detail (the header's problem, the system's error) where
    there is one, and the status by name."""
    meaning = _READ_MEANINGS.get(status, "failed")
    if status == records.STATUS_INCONSISTENT_HEADER and detail:
        return XwdError(path, f"{meaning}: {detail}: {status_name(status)}", status)
    reason = f"{meaning}: {status_name(status)}"
    return XwdError(path, f"{reason}: {detail}" if detail else reason, status)


def write_error(path, status):
    return XwdError(path, f"cannot write: {status_name(status)}", status)
