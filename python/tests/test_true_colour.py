"""32-bit true-colour files, which Pillow takes as stored and unpacks in
place, give the host library's picture: the one read() and the tool give,
drawn here from the bytes written."""
import struct

import numpy
import pytest
from PIL import Image

import xwdfilter
from conftest import run
from xwdfilter import decode, native, stored_rows

TRUE_COLOR, DIRECT_COLOR = 4, 5
MASKS = (0xFF0000, 0xFF00, 0xFF)


def write_dump(path, width, height, byte_order, visual, pad, colormap=()):
    """A 32-bit ZPixmap of random pixels with rows of 4 x width + pad bytes;
    returns the stored pixel bytes, (height, width, 4)."""
    line = width * 4 + pad
    header = struct.pack(">25I", 100, 7, 2, 24, width, height, 0, byte_order, 32, byte_order,
                         32, 32, line, visual, *MASKS, 8, len(colormap), len(colormap), width,
                         height, 0, 0, 0)
    entries = b"".join(struct.pack(">IHHHBB", pixel, red, green, blue, 7, 0)
                       for pixel, red, green, blue in colormap)
    rows = numpy.random.default_rng(width * height + pad).integers(
        0, 256, (height, line), numpy.uint8)
    path.write_bytes(header + entries + rows.tobytes())
    return rows[:, :width * 4].reshape(height, width, 4)


def channels(stored, byte_order):
    """Red, green and blue as the masks take them from each stored pixel."""
    order = [2, 1, 0] if byte_order == 0 else [1, 2, 3]
    return stored[..., order]


# A DirectColor colormap whose levels are not the identity: each channel
# level l of entry l is 255 - l.
INVERTING = [(l << 16 | l << 8 | l, (255 - l) * 257, (255 - l) * 257, (255 - l) * 257)
             for l in range(256)]

# (name, width, height, byte_order, visual, row padding, colormap, taken as stored)
CASES = [
    ("lsb_truecolor", 37, 23, 0, TRUE_COLOR, 0, (), True),
    ("msb_directcolor", 37, 23, 1, DIRECT_COLOR, 0, (), True),
    ("lsb_padded_rows", 37, 23, 0, TRUE_COLOR, 12, (), True),
    # Large enough for stripes on several threads.
    ("lsb_large", 1600, 1400, 0, TRUE_COLOR, 0, (), True),
    ("msb_directcolor_colormap", 37, 23, 1, DIRECT_COLOR, 0, INVERTING, False),
]


@pytest.mark.parametrize("name, width, height, byte_order, visual, pad, colormap, stored", CASES,
                         ids=[c[0] for c in CASES])
def test_true_colour(name, width, height, byte_order, visual, pad, colormap, stored, tmp_path,
                     tool_picture):
    path = tmp_path / f"{name}.xwd"
    pixels = write_dump(path, width, height, byte_order, visual, pad, colormap)
    expected = channels(pixels, byte_order)
    if colormap:
        expected = 255 - expected
    libraries = native.load_libraries()
    with decode.opened(libraries, path) as opened:
        assert (stored_rows.stored_rawmode(opened.description) is not None) == stored
    with Image.open(path) as image:
        picture = numpy.asarray(image)
        # The memory is the image's own: it can be drawn on.
        image.putpixel((0, 0), (1, 2, 3))
        assert image.getpixel((0, 0)) == (1, 2, 3)
    assert numpy.array_equal(picture, expected)
    assert numpy.array_equal(xwdfilter.read(path), expected)
    assert numpy.array_equal(tool_picture(path), expected)


def test_a_large_file_the_host_converts(xwdtool, source_ppm, tmp_path):
    """24 bits a pixel: converted by the host library, unpacked in stripes."""
    y, x = numpy.mgrid[0:1500, 0:1500]
    source = numpy.stack([x % 256, y % 256, (x + y) % 256], axis=2).astype(numpy.uint8)
    path = tmp_path / "large24.xwd"
    run(xwdtool, "convert", "--bits", "24", str(source_ppm(source)), str(path))
    with Image.open(path) as image:
        assert numpy.array_equal(numpy.asarray(image), source)
