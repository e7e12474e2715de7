"""What a file costs is bounded by the file: small hostile files are refused
with the library's reason before anything proportional to their claims is
allocated, and Pillow's MAX_IMAGE_PIXELS stops a large picture before a
pixel is decoded, whatever the source. The peak resident size of a child
process, as getrusage reports it for children, is compared with that of one
that reads a small sample."""
import json
import os
import struct
import sys

import pytest

import xwdfilter
from conftest import SAMPLES, run, tool_refusal

PACKAGE_PARENT = os.path.dirname(os.path.dirname(os.path.abspath(xwdfilter.__file__)))

# Runs WORKER as its own child and prints that child's peak and its report.
MEASURE = """
import json, resource, subprocess, sys
done = subprocess.run([sys.executable, "-c", sys.argv[1], *sys.argv[2:]],
                      stdout=subprocess.PIPE, text=True)
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss * 1024
print(json.dumps({"peak": peak, "code": done.returncode, "report": done.stdout}))
"""

# One way of reading the file, with Pillow's limit set or not; reports the
# exception or the size read.
WORKER = """
import io, json, sys
import xwdfilter
from PIL import Image
how, path, limit = sys.argv[1], sys.argv[2], int(sys.argv[3])
if limit:
    Image.MAX_IMAGE_PIXELS = limit
def pillow(source):
    with Image.open(source) as image:
        image.load()
        return image.size
try:
    if how == "read":
        size = xwdfilter.read(path).shape[1::-1]
    elif how == "pillow_path":
        size = pillow(path)
    elif how == "pillow_file":
        with open(path, "rb") as stream:
            size = pillow(stream)
    else:
        with open(path, "rb") as stream:
            size = pillow(io.BytesIO(stream.read()))
    print(json.dumps({"size": list(size)}))
except Exception as error:
    print(json.dumps({"type": type(error).__name__, "message": str(error)}))
"""

WAYS = ["read", "pillow_path", "pillow_file", "pillow_bytes"]
MIB = 1 << 20
# What a refusal may cost above reading a small sample the same way.
CEILING = 16 * MIB


def measured(how, path, limit=0):
    """(peak resident bytes of a child reading path, its report)."""
    environment = dict(os.environ)
    environment["PYTHONPATH"] = os.pathsep.join(
        [PACKAGE_PARENT] + [p for p in [environment.get("PYTHONPATH")] if p])
    result = run(sys.executable, "-c", MEASURE, WORKER, how, str(path), str(limit),
                 env=environment)
    outcome = json.loads(result.stdout)
    assert outcome["code"] == 0, outcome
    return outcome["peak"], json.loads(outcome["report"])


@pytest.fixture(scope="module")
def baseline():
    """Each way's peak for a sample of a few hundred bytes."""
    sample = os.path.join(SAMPLES, "truecolor-v7.xwd")
    peaks = {}
    for how in WAYS:
        peaks[how], report = measured(how, sample)
        assert report == {"size": [8, 8]}
    return peaks


def version7(width, height, depth, bits, line, visual, masks=(0, 0, 0), data=b""):
    """An MSBFirst ZPixmap header without colormap, then data."""
    return struct.pack(">25I", 100, 7, 2, depth, width, height, 0, 1, 32, 1, 32, bits, line,
                       visual, *masks, 8, 256, 0, width, height, 0, 0, 0) + data


def version6(width, height, planes, data=b""):
    """A ZFormat header of display type 3 (colour) without colormap."""
    return struct.pack(">7I4hI", 40, 6, 3, planes, 1, width, height, 0, 0, 0, 0, 0) + data


PSEUDO, TRUE = 3, 4
# (name, file, the library's reason)
HOSTILE = [
    ("8bit_168_bytes", version7(8000, 8000, 8, 8, 8000, PSEUDO, data=bytes(68)),
     "too short to hold its image: its header and colormap take 100 bytes and its image data "
     "64000000, the file has 168: truncated (-103)"),
    ("32bit_188_bytes", version7(5000, 5000, 24, 32, 20000, TRUE,
                                 (0xFF0000, 0xFF00, 0xFF), bytes(88)),
     "too short to hold its image: its header and colormap take 100 bytes and its image data "
     "100000000, the file has 188: truncated (-103)"),
    ("4e9_by_1", version7(4000000000, 1, 8, 8, 4000000000, PSEUDO, data=bytes(16)),
     "an image of 4000000000 x 1 pixels is beyond the limits of 65535 x 65535 and 134217728 "
     "pixels: image too large (-101)"),
    ("version_6", version6(30000, 4000, 8, bytes(60)),
     "too short to hold its image: its header and colormap take 40 bytes and its image data "
     "120000000, the file has 100: truncated (-103)"),
]


@pytest.mark.parametrize("how", WAYS)
@pytest.mark.parametrize("name, data, reason", HOSTILE, ids=[c[0] for c in HOSTILE])
def test_a_hostile_file_costs_what_it_is(name, data, reason, how, baseline, xwdtool, tmp_path):
    path = tmp_path / f"{name}.xwd"
    path.write_bytes(data)
    # The library's reason, as the tool gives it.
    assert tool_refusal(xwdtool, path, tmp_path) == reason
    peak, report = measured(how, path)
    shown = "<stream>" if how == "pillow_bytes" else path
    assert (report["type"], report["message"]) == ("XwdError", f"{shown}: {reason}")
    assert peak - baseline[how] < CEILING, f"{(peak - baseline[how]) / MIB:.1f} MiB more"


SIDE = 4000


@pytest.fixture(scope="module")
def large_file(xwdtool, tmp_path_factory):
    """A 4000 x 4000 bilevel picture the tool wrote at 1 bit: 2 MB of file,
    48 MB of RGB."""
    folder = tmp_path_factory.mktemp("large")
    source, xwd = folder / "large.pbm", folder / "large.xwd"
    row = bytes([0b11001010]) * (SIDE // 8)
    source.write_bytes(b"P4\n%d %d\n" % (SIDE, SIDE) + row * SIDE)
    run(xwdtool, "convert", "--bits", "1", str(source), str(xwd))
    return xwd


@pytest.mark.parametrize("how", WAYS[1:])
def test_max_image_pixels_stops_before_decoding(how, large_file, baseline):
    # Below half the picture: Pillow's error, not its warning.
    peak, report = measured(how, large_file, SIDE * SIDE // 2 - 1)
    assert report["type"] == "DecompressionBombError", report
    assert peak - baseline[how] < CEILING, f"{(peak - baseline[how]) / MIB:.1f} MiB more"


def test_the_measure_sees_a_decode(large_file, baseline):
    """Without the limit the same file is decoded, and costs its pixels."""
    peak, report = measured("pillow_path", large_file)
    assert report == {"size": [SIDE, SIDE]}
    assert peak - baseline["pillow_path"] > SIDE * SIDE * 3
