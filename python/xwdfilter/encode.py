"""Writing an XWD file through the module's fltSave. The source bitmap is
built at the depth to write (8 bits of palette indices with their palette, or
32 bits in rows of 0, red, green, blue, as the MSBFirst header the module
writes says), so that the host library's as-is save callbacks hand it over
unchanged."""
import ctypes

import numpy

from . import host_records as records
from .errors import XwdError, write_error
from .decode import file_name_bytes
from .native import entry_address

_INT32_MAX = 0x7FFFFFFF


def _fill_bitmap(host, bitmap, bits, pixels, palette):
    height, width = pixels.shape[:2]
    address = host.xwdHostBitmapPixels(bitmap)
    if bits == 8:
        numpy.ctypeslib.as_array((ctypes.c_uint8 * (width * height)).from_address(address)) \
            .reshape(height, width)[...] = pixels
        quads = (records.ColorQuad * 256)()
        for k, (red, green, blue) in enumerate(palette[:256].tolist()):
            quads[k] = records.ColorQuad(blue, green, red, 0)
        return host.xwdHostBitmapSetPalette(bitmap, quads, 256)
    rows = numpy.ctypeslib.as_array((ctypes.c_uint8 * (width * height * 4)).from_address(address))
    rows.reshape(height, width, 4)[..., 1:] = pixels  # byte 0 stays as created: cleared
    return records.STATUS_OK


def save(libraries, path, bits, pixels, palette=None):
    """Writes a version 7 file at path from bits 8, pixels (height, width) of
    palette indices and palette (count, 3) of red, green, blue with count at
    most 256; or from bits 32, pixels (height, width, 3) of red, green, blue
    and no palette."""
    height, width = pixels.shape[:2]
    if width < 1 or height < 1:
        raise XwdError(path, f"cannot write an empty image ({width} x {height} pixels)")
    line = width * (bits // 8)
    if line > _INT32_MAX or height > _INT32_MAX:
        raise XwdError(path, f"cannot write an image of {width} x {height} pixels")
    host = libraries.host
    bitmap = ctypes.c_void_p()
    status = host.xwdHostBitmapCreate(width, height, bits, line, ctypes.byref(bitmap))
    if status != records.STATUS_OK:
        raise write_error(path, status)
    try:
        status = _fill_bitmap(host, bitmap, bits, pixels, palette)
        # The request points at the name: it must live until fltSave returns.
        name = file_name_bytes(path)
        request = records.SaveRequest()
        if status == records.STATUS_OK:
            status = host.xwdHostSaveRequestInit(
                ctypes.byref(request), name, bitmap, bits,
                records.FORMAT_X11_DUMP, entry_address(host.xwdHostPrepareSaveAsIs),
                entry_address(host.xwdHostFetchRowAsIs), entry_address(host.xwdHostFinishSaveAsIs))
        if status == records.STATUS_OK:
            status = libraries.module.fltSave(ctypes.byref(request))
    finally:
        host.xwdHostBitmapDestroy(bitmap)
    if status != records.STATUS_OK:
        raise write_error(path, status)
