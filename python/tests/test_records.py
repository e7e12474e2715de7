"""The ctypes mirrors of the C records have the C compiler's layout: the same
size, and every named field at the same offset with the same width.
XWD_RECORD_LAYOUT names the built program that prints the C side."""
import ctypes
import json
import os
import subprocess

import pytest

from xwdfilter import host_records


@pytest.fixture(scope="module")
def c_layout():
    program = os.environ.get("XWD_RECORD_LAYOUT", "")
    if not program or not os.path.isfile(program):
        pytest.skip("XWD_RECORD_LAYOUT does not name the built record_layout")
    return json.loads(subprocess.run([program], check=True, capture_output=True).stdout)


@pytest.mark.parametrize("record", host_records.RECORDS, ids=lambda r: r.__name__)
def test_layout_matches_c(record, c_layout):
    c = c_layout[record.__name__]
    assert ctypes.sizeof(record) == c["size"]
    mirrored = {name: [getattr(record, name).offset, getattr(record, name).size]
                for name, _ in record._fields_ if not name.startswith("hostReserved")}
    assert mirrored == c["fields"]


def test_every_c_record_is_checked(c_layout):
    assert sorted(c_layout) == sorted(r.__name__ for r in host_records.RECORDS)
