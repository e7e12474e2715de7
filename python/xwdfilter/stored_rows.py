"""True-colour rows that need no conversion, read as xwdtool's bench-decode
reads them: fltLoad stores each row as delivered into a host bitmap, and
Pillow's unpacking turns the bitmap's pixels into its own RGB in place, so
that the bitmap's storage becomes the image's memory.

That is the host library's own conversion for such a file: a 32-bit ZPixmap
whose red, green and blue masks are its bytes 0xFF0000, 0xFF00 and 0xFF, of a
TrueColor visual or a DirectColor one without colormap, has each channel
copied from its byte of the stored pixel. A pixel keeps its four bytes, so
unpacking it where it lies reads it whole before writing it back.
"""
import ctypes
import weakref

import numpy

from . import host_records as records
from . import pillow_memory
from .decode import file_name_bytes
from .errors import read_error
from .native import entry_address

_TRUE_COLOR, _DIRECT_COLOR, _ZPIXMAP = 4, 5, 2
_INT32_MAX = 0x7FFFFFFF
_NO_SIZE = 0xFFFFFFFFFFFFFFFF


def stored_rawmode(description):
    """Pillow's raw mode of the rows as stored (LSBFirst: blue, green, red,
    unused; MSBFirst: unused, red, green, blue), or None for a file the host
    library converts some other way. A file shorter than its image goes the
    general way too, which names the failure."""
    d = description
    if d.formatCode != records.FORMAT_X11_DUMP or d.layout != _ZPIXMAP or d.bitsPerPixel != 32:
        return None
    if d.problem or (d.redMask, d.greenMask, d.blueMask) != (0xFF0000, 0xFF00, 0xFF):
        return None
    if d.visualClass != _TRUE_COLOR and not (d.visualClass == _DIRECT_COLOR and d.colorCount == 0):
        return None
    if d.deliveredRowBytes < 4 * d.width or d.deliveredRowBytes > _INT32_MAX:
        return None
    if d.fileSize == _NO_SIZE or d.dataOffset + d.dataSize > d.fileSize:
        return None
    return "BGRX" if d.byteOrder == 0 else "XRGB"


def stored_picture(libraries, path, description, rawmode, pool, count):
    """Pillow's image memory of mode RGB over a host bitmap holding the
    file's rows, which lives as long as that memory does."""
    host = libraries.host
    width, height = description.width, description.height
    line = description.deliveredRowBytes
    bitmap = ctypes.c_void_p()
    status = host.xwdHostBitmapCreate(width, height, 32, line, ctypes.byref(bitmap))
    if status != records.STATUS_OK:
        raise read_error(path, status)
    try:
        # The request points at the name: it must live until fltLoad returns.
        name = file_name_bytes(path)
        request = records.LoadRequest()
        status = host.xwdHostLoadRequestInit(ctypes.byref(request), name, bitmap,
                                             entry_address(host.xwdHostStoreRow), line, 0)
        if status == records.STATUS_OK:
            status = libraries.module.fltLoad(ctypes.byref(request))
        if status != records.STATUS_OK:
            raise read_error(path, status)
        storage = (ctypes.c_uint8 * (height * line)).from_address(
            host.xwdHostBitmapPixels(bitmap))
    except BaseException:
        host.xwdHostBitmapDestroy(bitmap)
        raise
    weakref.finalize(storage, host.xwdHostBitmapDestroy, bitmap)
    rows = numpy.ctypeslib.as_array(storage)
    pillow_memory.fill(rows, line, width, rawmode, pool, count)
    return pillow_memory.map_rgb(rows, line, width)
