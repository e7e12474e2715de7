"""Files that cannot be read raise an exception that names the file and the
reason, through read(), info() and Pillow alike."""
import io
import pickle
import struct

import pytest
from PIL import Image, UnidentifiedImageError

import xwdfilter
from conftest import few_colour_picture, run, true_colour_picture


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

# (name, the bad file made from the good ones, what the message says, and
# where Pillow stops: "open", "load", or "unidentified" for a file that no
# plugin claims, which Pillow reports itself).
BAD_CASES = [
    ("empty", lambda good: b"", "cannot read, or cut short: read failed (-7)", "unidentified"),
    ("cut_in_header", lambda good: good["32"][:60], "read failed (-7)", "open"),
    ("cut_in_colormap", lambda good: good["8"][:100 + 12 * 100], "read failed (-7)", "open"),
    ("cut_in_image", lambda good: good["32"][:-50], "read failed (-7)", "load"),
    ("bits_per_pixel_12", lambda good: with_field(good["32"], BITS_PER_PIXEL, 12),
     "cannot show its pixels: bits_per_pixel 12 is not a size X stores ZPixmap pixels in "
     "(1, 4, 8, 16, 24 or 32): inconsistent header (-105)", "open"),
    ("row_too_short", lambda good: with_field(good["32"], BYTES_PER_LINE, 3),
     "bytes_per_line 3 cannot hold 37 pixels of 32 bits: inconsistent header (-105)", "open"),
    ("too_many_colours", lambda good: with_field(good["8"], NCOLORS, 70000),
     "ncolors 70000 is more than a colormap holds (65536)", "open"),
    ("too_tall", lambda good: with_field(good["32"], PIXMAP_HEIGHT, 100000),
     "image too large: 37 x 100000 pixels", "open"),
]


@pytest.mark.parametrize("name, make, message, pillow_stops", BAD_CASES,
                         ids=[c[0] for c in BAD_CASES])
def test_bad_file(name, make, message, pillow_stops, good_files, tmp_path):
    path = tmp_path / f"{name}.xwd"
    path.write_bytes(make(good_files))
    with pytest.raises(xwdfilter.XwdError) as raised:
        xwdfilter.read(path)
    assert str(raised.value).startswith(f"{path}: ")
    assert message in str(raised.value)
    if raised.value.status is not None:
        assert raised.value.status < 1

    if pillow_stops == "unidentified":
        with pytest.raises(UnidentifiedImageError, match=str(path)):
            Image.open(path)
        return
    if pillow_stops == "open":
        with pytest.raises(xwdfilter.XwdError) as opened:
            Image.open(path)
    else:
        image = Image.open(path)
        with pytest.raises(xwdfilter.XwdError) as opened:
            image.load()
    assert str(opened.value).startswith(f"{path}: ")
    assert message in str(opened.value)


def test_info_reports_a_header_problem_without_raising(good_files, tmp_path):
    path = tmp_path / "bits12.xwd"
    path.write_bytes(with_field(good_files["32"], BITS_PER_PIXEL, 12))
    description = xwdfilter.info(path)
    assert description["bitsPerPixel"] == 12
    assert description["problem"].startswith("bits_per_pixel 12 is not a size X stores")


def test_a_file_that_is_not_xwd(tmp_path):
    path = tmp_path / "picture.png"
    Image.new("RGB", (4, 4), (1, 2, 3)).save(path)
    for function in (xwdfilter.read, xwdfilter.info):
        with pytest.raises(xwdfilter.XwdError, match="not a readable XWD file: bad format"):
            function(path)
    # Pillow's own answer for a file no plugin claims, and its own reader of it.
    with Image.open(path) as image:
        assert image.format == "PNG"
    with pytest.raises(UnidentifiedImageError):
        Image.open(io.BytesIO(b"\0\0\0\x10\0\0\0\x05" + bytes(100)))


def test_a_missing_file(tmp_path):
    path = tmp_path / "missing.xwd"
    message = "missing.xwd: cannot open: open failed \\(-10\\): No such file"
    with pytest.raises(xwdfilter.XwdError, match=message) as raised:
        xwdfilter.read(path)
    # As a worker of a process pool hands it back.
    copy = pickle.loads(pickle.dumps(raised.value))
    assert (str(copy), copy.status) == (str(raised.value), -10)


def test_a_bad_stream_is_named_by_the_stream(good_files):
    stream = io.BytesIO(with_field(good_files["32"], BITS_PER_PIXEL, 12))
    with pytest.raises(xwdfilter.XwdError, match="^<stream>: cannot show its pixels"):
        Image.open(stream)
