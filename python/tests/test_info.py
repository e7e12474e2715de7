"""info() gives the header as the sample files' field lists state it, and
read() their pictures as the field lists draw them."""
import os
import runpy
import struct

import numpy
import pytest

import xwdfilter
from conftest import SAMPLES


def sample_generator():
    """The samples' own generator, whose functions draw their pictures."""
    return runpy.run_path(os.path.join(SAMPLES, "make_samples.py"))


FOUR = [(0, 0, 0), (0xFFFF, 0, 0), (0, 0xFFFF, 0), (0, 0, 0xFFFF)]

# The fields each sample's generator writes, as info() names them.
EXPECTED = {
    "pseudocolor-v7.xwd": dict(
        format="XWD version 7", formatCode=133, version=7, width=16, height=16, depth=8,
        bitsPerPixel=8, layout="ZPixmap", byteOrder="MSBFirst", bitmapUnit=32,
        bitmapBitOrder="MSBFirst", bitmapPad=32, bytesPerLine=16, visualClass="PseudoColor",
        redMask=0, greenMask=0, blueMask=0, bitsPerRgb=8, colormapEntries=4,
        colors=[(i, *c, 7) for i, c in enumerate(FOUR)], windowName="pseudocolor", notes=[],
        problem=None, headerSize=112, dataOffset=160, dataSize=256, fileSize=416,
        compression="None"),
    "truecolor-v7.xwd": dict(
        version=7, width=8, height=8, depth=24, bitsPerPixel=32, layout="ZPixmap",
        bytesPerLine=32, visualClass="TrueColor", redMask=0xFF0000, greenMask=0xFF00,
        blueMask=0xFF, colormapEntries=256, colors=[], windowName="truecolor", headerSize=110,
        dataOffset=110, fileSize=366, problem=None),
    "zformat-v6.xwd": dict(
        format="XWD version 6", formatCode=132, version=6, width=16, height=16, depth=8,
        bitsPerPixel=8, layout="ZPixmap", displayType=3, visualClass=None,
        colors=[(i, *c, 0) for i, c in enumerate(FOUR)], windowName="", headerSize=40,
        dataOffset=72, fileSize=328, problem=None),
}


@pytest.mark.parametrize("sample", sorted(EXPECTED))
def test_info_of_the_samples(sample):
    description = xwdfilter.info(os.path.join(SAMPLES, sample))
    assert {key: description[key] for key in EXPECTED[sample]} == EXPECTED[sample]


def test_pictures_of_the_samples():
    generator = sample_generator()
    four = numpy.array(FOUR) >> 8
    quadrants = four[numpy.array(generator["quadrants"](16, 16))]
    for sample in ("pseudocolor-v7.xwd", "zformat-v6.xwd"):
        assert numpy.array_equal(xwdfilter.read(os.path.join(SAMPLES, sample)), quadrants)
    y, x = numpy.mgrid[0:8, 0:8]
    truecolor = numpy.stack([x * 36, y * 36, numpy.where(x == y, 255, 0)], axis=2)
    assert numpy.array_equal(xwdfilter.read(os.path.join(SAMPLES, "truecolor-v7.xwd")),
                             truecolor)


def with_fields(data, fields):
    for index, value in fields.items():
        data = data[:index * 4] + struct.pack(">I", value) + data[index * 4 + 4:]
    return data


RED_MASK, GREEN_MASK, BLUE_MASK, NCOLORS = 14, 15, 16, 19


@pytest.mark.parametrize("sample, fields, note", [
    ("truecolor-v7.xwd", {RED_MASK: 0, GREEN_MASK: 0, BLUE_MASK: 0},
     "no channel masks: red, green and blue taken from the top of each pixel down"),
    ("pseudocolor-v7.xwd", {NCOLORS: 0},
     "a colour visual without colormap: pixel values shown as grey levels"),
])
def test_notes_say_what_the_header_left_open(sample, fields, note, tmp_path):
    with open(os.path.join(SAMPLES, sample), "rb") as kept:
        data = kept.read()
    path = tmp_path / sample
    path.write_bytes(with_fields(data, fields))
    description = xwdfilter.info(path)
    assert description["notes"] == [note]
    # A choice made by rule, not a refusal.
    assert xwdfilter.read(path).shape == (description["height"], description["width"], 3)
