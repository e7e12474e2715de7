"""Files that cannot be read raise XwdError naming the file and the reason in
the picture library's words, the line xwdtool shows (after words of its own
for some), through read(), info() and Pillow alike."""
import io
import os
import pickle
import shutil
import struct

import pytest
from PIL import Image, UnidentifiedImageError

import xwdfilter
from conftest import SAMPLES, few_colour_picture, run, tool_refusal, true_colour_picture


@pytest.fixture
def good_files(xwdtool, source_ppm, tmp_path):
    """The bytes of a 32-bit and of an 8-bit file the tool wrote."""
    files = {}
    for bits, picture in (("32", true_colour_picture()), ("8", few_colour_picture(9))):
        out = tmp_path / f"good{bits}.xwd"
        run(xwdtool, "convert", "--bits", bits, str(source_ppm(picture, f"good{bits}.ppm")),
            str(out))
        files[bits] = out.read_bytes()
    return files


def with_field(data, index, value):
    """data with 32-bit header field `index` (file order) set to value."""
    return data[:index * 4] + struct.pack(">I", value) + data[index * 4 + 4:]


BITS_PER_PIXEL, BYTES_PER_LINE, NCOLORS, PIXMAP_HEIGHT = 11, 12, 19, 5

# (name, the bad file made from the good ones, words the reason holds, the
# status, and whether Pillow claims the file at all: a file no plugin claims
# Pillow reports itself). xwdtool words a header's problem "cannot show its
# pixels: " and the library's line.
BAD_CASES = [
    ("empty", lambda good: b"", "the file ends inside its header (0 bytes): read failed (-7)", -7,
     False),
    ("cut_in_header", lambda good: good["32"][:60],
     "the file ends inside its header: 60 bytes of the 100 of a version 7 header", -7, True),
    ("cut_in_colormap", lambda good: good["8"][:100 + 12 * 100],
     "the file ends inside its header or colormap: they take 3173 bytes, the file has 1300: "
     "read failed (-7)", -7, True),
    ("cut_in_image", lambda good: good["32"][:-50],
     "too short to hold its image: its header and colormap take 101 bytes and its image data "
     "3404, the file has 3455: truncated (-103)", -103, True),
    ("bits_per_pixel_12", lambda good: with_field(good["32"], BITS_PER_PIXEL, 12),
     "bits_per_pixel 12 is not a size X stores ZPixmap pixels in "
     "(1, 4, 8, 16, 24 or 32): inconsistent header (-105)", -105, True),
    ("row_too_short", lambda good: with_field(good["32"], BYTES_PER_LINE, 3),
     "bytes_per_line 3 cannot hold 37 pixels of 32 bits: inconsistent header (-105)", -105, True),
    ("too_many_colours", lambda good: with_field(good["8"], NCOLORS, 70000),
     "ncolors 70000 is more than a colormap holds (65536)", -9, True),
    ("too_tall", lambda good: with_field(good["32"], PIXMAP_HEIGHT, 100000),
     "an image of 37 x 100000 pixels is beyond the limits", -101, True),
]


@pytest.mark.parametrize("name, make, words, status, claimed", BAD_CASES,
                         ids=[c[0] for c in BAD_CASES])
def test_bad_file(name, make, words, status, claimed, good_files, xwdtool, tmp_path):
    path = tmp_path / f"{name}.xwd"
    path.write_bytes(make(good_files))
    with pytest.raises(xwdfilter.XwdError) as raised:
        xwdfilter.read(path)
    error = raised.value
    reason = f"{error.reason}: {error.status_name}"
    assert words in reason
    assert tool_refusal(xwdtool, path, tmp_path).endswith(reason)
    assert (str(error), error.status) == (f"{path}: {reason}", status)

    if not claimed:
        with pytest.raises(UnidentifiedImageError, match=str(path)):
            Image.open(path)
        return
    # Refused when opened: everything the library can tell before a pixel.
    with pytest.raises(xwdfilter.XwdError) as opened:
        Image.open(path)
    assert str(opened.value) == f"{path}: {reason}"
    with pytest.raises(xwdfilter.XwdError) as streamed:
        Image.open(io.BytesIO(path.read_bytes()))
    assert str(streamed.value) == f"<stream>: {reason}"


def test_info_reports_a_header_problem_without_raising(good_files, tmp_path):
    path = tmp_path / "bits12.xwd"
    path.write_bytes(with_field(good_files["32"], BITS_PER_PIXEL, 12))
    description = xwdfilter.info(path)
    assert description["bitsPerPixel"] == 12
    assert description["problem"].startswith("bits_per_pixel 12 is not a size X stores")
    assert description["problemStatus"] == -105


def test_a_file_that_is_not_xwd(tmp_path):
    path = tmp_path / "picture.png"
    Image.new("RGB", (4, 4), (1, 2, 3)).save(path)
    for function in (xwdfilter.read, xwdfilter.info):
        with pytest.raises(xwdfilter.XwdError,
                           match="not an XWD file: .*: not an image \\(-102\\)"):
            function(path)
    # Pillow's own answer for a file no plugin claims, and its own reader of it.
    with Image.open(path) as image:
        assert image.format == "PNG"
    with pytest.raises(UnidentifiedImageError):
        Image.open(io.BytesIO(b"\0\0\0\x10\0\0\0\x05" + bytes(100)))


def test_a_missing_file(tmp_path):
    path = tmp_path / "missing.xwd"
    with pytest.raises(xwdfilter.XwdError) as raised:
        xwdfilter.read(path)
    assert str(raised.value) == \
        f"{path}: the file cannot be opened: No such file or directory: open failed (-10)"
    # As a worker of a process pool hands it back.
    copy = pickle.loads(pickle.dumps(raised.value))
    assert (str(copy), copy.status) == (str(raised.value), -10)


NUL_CASES = [
    ("read", lambda path: xwdfilter.read(path)),
    ("info", lambda path: xwdfilter.info(path)),
    ("open", lambda path: Image.open(path)),
    ("save", lambda path: Image.new("RGB", (2, 2)).save(path, format="XWD")),
]


@pytest.mark.parametrize("name, call", NUL_CASES, ids=[c[0] for c in NUL_CASES])
@pytest.mark.parametrize("kind", [str, lambda s: s.encode()], ids=["str", "bytes"])
def test_an_embedded_nul_is_refused_as_open_refuses_it(name, call, kind, tmp_path):
    # The name before the NUL is a picture: a cut name would read it.
    shutil.copy(os.path.join(SAMPLES, "truecolor-v7.xwd"), tmp_path / "shot.xwd")
    path = kind(str(tmp_path / "shot.xwd") + "\0.png")
    with pytest.raises(ValueError, match="embedded null"):
        call(path)
