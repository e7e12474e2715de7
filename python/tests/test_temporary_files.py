"""Streams are spooled, and saves written, into unnamed temporary files:
TMPDIR is left as it was after a read or a save, and after a process killed
in the middle of either."""
import io
import os
import signal
import subprocess
import sys
import tempfile

import numpy
import pytest
from PIL import Image

import xwdfilter
from conftest import SAMPLES, true_colour_picture

PACKAGE_PARENT = os.path.dirname(os.path.dirname(os.path.abspath(xwdfilter.__file__)))
SAMPLE = os.path.join(SAMPLES, "truecolor-v7.xwd")


@pytest.fixture
def fresh_tmpdir(tmp_path, monkeypatch):
    folder = tmp_path / "tmpdir"
    folder.mkdir()
    monkeypatch.setenv("TMPDIR", str(folder))
    monkeypatch.setattr(tempfile, "tempdir", None)
    return folder


def test_reading_and_saving_streams_leave_nothing(fresh_tmpdir):
    with open(SAMPLE, "rb") as kept:
        data = kept.read()
    with Image.open(io.BytesIO(data)) as image:
        image.load()
        assert numpy.array_equal(numpy.asarray(image), xwdfilter.read(SAMPLE))
        image.save(io.BytesIO(), format="XWD")
    Image.fromarray(true_colour_picture()).save(fresh_tmpdir.parent / "out.xwd")
    assert os.listdir(fresh_tmpdir) == []


# A child that dies by SIGKILL inside a stream's read or write, with the
# spool or the saved file still open.
KILLED = """
import io, os, signal, sys
import xwdfilter
from PIL import Image

class Killing(io.BytesIO):
    def read(self, *size):
        if self.tell() > 0:
            os.kill(os.getpid(), signal.SIGKILL)
        return super().read(*size)
    def write(self, data):
        os.kill(os.getpid(), signal.SIGKILL)

with open(sys.argv[2], "rb") as kept:
    data = kept.read()
if sys.argv[1] == "open":
    Image.open(Killing(data))
else:
    Image.open(io.BytesIO(data)).save(Killing(), format="XWD")
"""


@pytest.mark.parametrize("step", ["open", "save"])
def test_a_killed_process_leaves_nothing(step, fresh_tmpdir):
    environment = dict(os.environ)
    environment["PYTHONPATH"] = os.pathsep.join(
        [PACKAGE_PARENT] + [p for p in [environment.get("PYTHONPATH")] if p])
    done = subprocess.run([sys.executable, "-c", KILLED, step, SAMPLE], env=environment,
                          stderr=subprocess.PIPE)
    assert done.returncode == -signal.SIGKILL, done.stderr.decode(errors="replace")
    assert os.listdir(fresh_tmpdir) == []
