"""Reading an XWD file as xwdtool does: fltInfo and the host library's pixel
description from one open of the file, then fltLoad with every row turned
into RGB by the host library as it arrives."""
import contextlib
import ctypes
import os

import numpy

from . import host_records as records
from . import row_stripes
from .errors import XwdError, read_error
from .native import entry_address

# The sizes xwdtool refuses before it allocates anything, so that a hostile
# header cannot make a reader take gigabytes for a file of a few bytes.
MAX_SIDE = 65535
MAX_PIXELS = 1 << 27

_LAYOUTS = {0: "XYBitmap", 1: "XYPixmap", 2: "ZPixmap"}
_VISUAL_CLASSES = {0: "StaticGray", 1: "GrayScale", 2: "StaticColor", 3: "PseudoColor",
                   4: "TrueColor", 5: "DirectColor", 0x7FFFFFFF: None}
_BIT_ORDERS = {0: "LSBFirst", 1: "MSBFirst"}
_FORMATS = {records.FORMAT_X11_DUMP: (7, "XWD version 7"),
            records.FORMAT_X10_DUMP: (6, "XWD version 6")}


def file_name_bytes(path):
    return os.fsencode(os.fspath(path))


@contextlib.contextmanager
def described(libraries, path):
    """(fltInfo's report, the pixel description) of the file at path, from one
    open; the description's colormap is released on leaving."""
    host = libraries.host
    ctypes.set_errno(0)
    handle = host.hkOpen(file_name_bytes(path), records.OPEN_READ, records.PERMISSION_READ)
    if handle == records.NO_FILE:
        error = ctypes.get_errno()
        raise read_error(path, records.STATUS_OPEN_FAILED, os.strerror(error) if error else "")
    report = records.ImageFileInfo()
    request = records.InfoRequest(file=handle, info=ctypes.addressof(report))
    description = records.XwdPictureDescription()
    try:
        status = libraries.module.fltInfo(ctypes.byref(request))
        if status == records.STATUS_OK:
            status = host.xwdPictureDescribe(handle, ctypes.byref(description))
    finally:
        host.hkClose(handle)
    try:
        if status != records.STATUS_OK:
            raise read_error(path, status)
        yield report, description
    finally:
        host.xwdPictureDescriptionRelease(ctypes.byref(description))


def _note_texts(host, notes):
    texts = []
    for bit in range(32):
        if notes & (1 << bit):
            text = ctypes.c_char_p()
            if host.xwdPictureNoteText(1 << bit, ctypes.byref(text)) == records.STATUS_OK:
                texts.append(text.value.decode("utf-8", "replace"))
    return texts


def _colors(description):
    if not description.colors or description.colorCount == 0:
        return []
    entries = (records.XwdPictureColorEntry * description.colorCount).from_address(
        description.colors)
    return [(e.pixel, e.red, e.green, e.blue, e.flags) for e in entries]


def description_dict(libraries, report, description):
    """fltInfo's report and the header's description as plain Python values:
    the C records' field names, enumerations by their X names."""
    version, name = _FORMATS.get(description.formatCode, (None, "unknown format"))
    d = description
    return {
        "format": name,
        "formatCode": d.formatCode,
        "version": version,
        "width": d.width,
        "height": d.height,
        "depth": d.depth,
        "bitsPerPixel": d.bitsPerPixel,
        "layout": _LAYOUTS.get(d.layout, d.layout),
        "byteOrder": _BIT_ORDERS.get(d.byteOrder, d.byteOrder),
        "bitmapUnit": d.bitmapUnit,
        "bitmapBitOrder": _BIT_ORDERS.get(d.bitmapBitOrder, d.bitmapBitOrder),
        "bitmapPad": d.bitmapPad,
        "bytesPerLine": d.bytesPerLine,
        "visualClass": _VISUAL_CLASSES.get(d.visualClass, d.visualClass),
        "redMask": d.redMask,
        "greenMask": d.greenMask,
        "blueMask": d.blueMask,
        "bitsPerRgb": d.bitsPerRgb,
        "colormapEntries": d.colormapEntries,
        "displayType": d.displayType,
        "colors": _colors(d),
        "windowName": d.windowName.decode("latin-1"),
        "notes": _note_texts(libraries.host, d.notes),
        "problem": d.problem.decode("utf-8", "replace") or None,
        "headerSize": d.headerSize,
        "dataOffset": d.dataOffset,
        "dataSize": d.dataSize,
        "fileSize": None if d.fileSize == 0xFFFFFFFFFFFFFFFF else d.fileSize,
        "compression": bytes(report.compression).decode("utf-16-le", "replace").split("\0")[0],
    }


def check_showable(path, description):
    """Raises the XwdError that a load of these pixels would end in, before
    anything is allocated for them."""
    if description.problem:
        raise read_error(path, records.STATUS_INCONSISTENT_HEADER,
                         description.problem.decode("utf-8", "replace"))
    width, height = description.width, description.height
    if width < 1 or height < 1:
        raise XwdError(path, f"empty image: {width} x {height} pixels")
    if width > MAX_SIDE or height > MAX_SIDE or width * height > MAX_PIXELS:
        raise XwdError(path, f"image too large: {width} x {height} pixels "
                       f"(at most {MAX_SIDE} a side and {MAX_PIXELS} in all)")


def load_rgb_into(libraries, path, description, rgb):
    """fltLoad of the file at path with every row turned into RGB in rgb,
    a C-contiguous (height, width, 3) uint8 array."""
    result = records.XwdPictureRgbLoad()
    status = libraries.host.xwdPictureLoadRgb(
        entry_address(libraries.module.fltLoad), file_name_bytes(path),
        ctypes.byref(description), rgb.ctypes.data, description.width * 3, ctypes.byref(result))
    if status != records.STATUS_OK:
        raise read_error(path, status)


def load_rgb(libraries, path, description):
    """The picture as a (height, width, 3) array of red, green, blue."""
    check_showable(path, description)
    rgb = numpy.empty((description.height, description.width, 3), numpy.uint8)
    pool, count = row_stripes.pool_for(rgb.nbytes)
    if pool is not None:
        with pool:
            for done in row_stripes.touch_async(pool, rgb, count):
                done.result()
    load_rgb_into(libraries, path, description, rgb)
    return rgb


def read(libraries, path):
    with described(libraries, path) as (_, description):
        return load_rgb(libraries, path, description)


def info(libraries, path):
    with described(libraries, path) as (report, description):
        return description_dict(libraries, report, description)
