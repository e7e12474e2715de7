"""True-colour rows that need no conversion, read as xwdtool's bench-decode
reads them: the library hands each row as the module delivers it
(xwdPictureLoadDeliveredRows), it is copied into one buffer of rows, and
Pillow's unpacking turns those pixels into its own RGB in place, so that the
buffer becomes the image's memory.

That is the library's own conversion for such a file: a 32-bit ZPixmap whose
red, green and blue masks are its bytes 0xFF0000, 0xFF00 and 0xFF, of a
TrueColor visual or a DirectColor one without colormap, has each channel
copied from its byte of the stored pixel. A pixel keeps its four bytes, so
unpacking it where it lies reads it whole before writing it back.
"""
import ctypes

import numpy

from . import host_records as records
from . import native, pillow_memory, row_stripes

_TRUE_COLOR, _DIRECT_COLOR, _ZPIXMAP = 4, 5, 2


def stored_rawmode(description):
    """Pillow's raw mode of the rows as stored (LSBFirst: blue, green, red,
    unused; MSBFirst: unused, red, green, blue), or None for a file the
    library converts some other way."""
    d = description
    if d.formatCode != records.FORMAT_X11_DUMP or d.layout != _ZPIXMAP or d.bitsPerPixel != 32:
        return None
    if d.problem or (d.redMask, d.greenMask, d.blueMask) != (0xFF0000, 0xFF00, 0xFF):
        return None
    if d.visualClass != _TRUE_COLOR and not (d.visualClass == _DIRECT_COLOR and d.colorCount == 0):
        return None
    if d.deliveredRowBytes < 4 * d.width:
        return None
    return "BGRX" if d.byteOrder == 0 else "XRGB"


def stored_picture(picture, rawmode, pool, count):
    """Pillow's image memory of mode RGB over the file's rows as delivered;
    the picture has been checked."""
    d = picture.description
    width, height, line = d.width, d.height, d.deliveredRowBytes
    rows = numpy.empty(height * line, numpy.uint8)
    if pool is not None:
        # Fresh pages touched on several threads before the rows land in them.
        for done in row_stripes.touch_async(pool, rows.reshape(height, line), count):
            done.result()
    base = rows.ctypes.data

    def take(context, index, row, size):
        # The library hands every row of deliveredRowBytes, once, in range.
        if index >= height or size != line:
            return records.STATUS_BAD_FORMAT
        ctypes.memmove(base + index * line, row, line)
        return records.STATUS_OK

    sink = native.DeliveredSink(take)
    error = records.XwdPictureError()
    status = picture.libraries.picture.xwdPictureLoadDeliveredRows(
        picture.handle, None, sink, None, None, ctypes.byref(error))
    if status != records.STATUS_OK:
        raise picture.fail(status, error)
    pillow_memory.fill(rows, line, width, rawmode, pool, count)
    return pillow_memory.map_rgb(rows, line, width)
