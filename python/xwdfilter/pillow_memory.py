"""Pillow's RGB image memory over a NumPy array of rows, filled by Pillow's
own unpacking, so that the picture is copied once or not at all."""
import numpy
from PIL import Image

from . import row_stripes


def map_rgb(rows, stride, width):
    """Pillow's image memory of mode RGB over rows, a flat uint8 array of
    stride bytes a row, with width pixels of four bytes (Pillow's own layout
    for RGB) at the start of each. None where this Pillow cannot map RGB
    over a buffer."""
    height = rows.size // stride
    try:
        return Image.core.map_buffer(rows, (width, height), "raw", 0, ("RGB", stride, 1))
    except (AttributeError, TypeError, ValueError):
        return None


def maps_rgb():
    """Whether this Pillow maps RGB image memory over a buffer."""
    return map_rgb(numpy.zeros(4, numpy.uint8), 4, 1) is not None


def new_rows(height, width):
    return numpy.empty(height * width * 4, numpy.uint8)


def unpack_rows(memory, stride, width, source, source_stride, rawmode, first, end):
    """Rows first to end of source (source_stride bytes a row, pixels in
    Pillow's raw mode rawmode) into memory; source may be memory itself when
    a pixel takes four bytes in both."""
    decoder = Image._getdecoder("RGB", "raw", (rawmode, source_stride, 1))
    decoder.setimage(map_rgb(memory[first * stride:end * stride], stride, width))
    _, error = decoder.decode(source[first * source_stride:end * source_stride])
    if error != 0:
        raise OSError(f"cannot unpack rows {first} to {end}: error {error}")


def fill(memory, stride, width, rawmode, pool, count, source=None, source_stride=None):
    """All rows of source (memory itself when None) into memory, in count
    stripes on pool when there is one."""
    height = memory.size // stride
    if source is None:
        source, source_stride = memory, stride
    source = numpy.frombuffer(source, numpy.uint8).reshape(-1)

    def stripe(first, end):
        unpack_rows(memory, stride, width, source, source_stride, rawmode, first, end)

    if pool is None:
        stripe(0, height)
    else:
        row_stripes.run_in_stripes(pool, count, height, stripe)
