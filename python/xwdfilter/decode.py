"""Reading an XWD file through the picture library: one picture a file,
opened once (xwdPictureOpen), checked before anything is allocated for its
pixels (xwdPictureCheck), loaded from that same open file and closed."""
import contextlib
import ctypes

import numpy

from . import host_records as records
from . import row_stripes
from .errors import name_bytes, picture_error

_LAYOUTS = {0: "XYBitmap", 1: "XYPixmap", 2: "ZPixmap"}
_VISUAL_CLASSES = {0: "StaticGray", 1: "GrayScale", 2: "StaticColor", 3: "PseudoColor",
                   4: "TrueColor", 5: "DirectColor", 0x7FFFFFFF: None}
_BIT_ORDERS = {0: "LSBFirst", 1: "MSBFirst"}
_FORMATS = {records.FORMAT_X11_DUMP: (7, "XWD version 7"),
            records.FORMAT_X10_DUMP: (6, "XWD version 6")}
_NO_SIZE = 0xFFFFFFFFFFFFFFFF


class OpenPicture:
    """An open XwdPicture: its handle, the description it was made with and
    the name errors show."""

    def __init__(self, libraries, handle, shown):
        self.libraries = libraries
        self.handle = handle
        self.shown = shown
        found = ctypes.POINTER(records.XwdPictureDescription)()
        libraries.picture.xwdPictureGetDescription(handle, ctypes.byref(found))
        self.description = found.contents

    def close(self):
        if self.handle is not None:
            self.libraries.picture.xwdPictureClose(self.handle)
            self.handle = None
            self.description = None

    def fail(self, status, error):
        return picture_error(self.libraries, self.shown, status, error)

    def check(self):
        """Raises the XwdError a load would end in before its first pixel:
        the library's checks of the header, the file's length and the size."""
        error = records.XwdPictureError()
        status = self.libraries.picture.xwdPictureCheck(self.handle, None, ctypes.byref(error))
        if status != records.STATUS_OK:
            raise self.fail(status, error)

    def load_rgb_into(self, rgb):
        """Every row as RGB into rgb, a C-contiguous (height, width, 3) uint8
        array."""
        error = records.XwdPictureError()
        status = self.libraries.picture.xwdPictureLoadRgb(
            self.handle, None, rgb.ctypes.data, rgb.strides[0], None, ctypes.byref(error))
        if status != records.STATUS_OK:
            raise self.fail(status, error)

    def load_rgb(self):
        """The picture as a (height, width, 3) array of red, green, blue."""
        self.check()
        d = self.description
        rgb = numpy.empty((d.height, d.width, 3), numpy.uint8)
        pool, count = row_stripes.pool_for(rgb.nbytes)
        if pool is not None:
            with pool:
                for done in row_stripes.touch_async(pool, rgb, count):
                    done.result()
        self.load_rgb_into(rgb)
        return rgb


def open_picture(libraries, path, shown=None):
    """The picture of the file at path, open; XwdError naming `shown` (path
    itself by default) when the library cannot open it."""
    shown = path if shown is None else shown
    name = name_bytes(path)
    handle = ctypes.c_void_p()
    error = records.XwdPictureError()
    status = libraries.picture.xwdPictureOpen(ctypes.byref(libraries.module_record), name,
                                              ctypes.byref(handle), ctypes.byref(error))
    if status != records.STATUS_OK:
        libraries.picture.xwdPictureClose(handle)
        raise picture_error(libraries, shown, status, error)
    return OpenPicture(libraries, handle, shown)


@contextlib.contextmanager
def opened(libraries, path, shown=None):
    picture = open_picture(libraries, path, shown)
    try:
        yield picture
    finally:
        picture.close()


def _note_texts(library, notes):
    texts = []
    for bit in range(32):
        if notes & (1 << bit):
            text = ctypes.c_char_p()
            if library.xwdPictureNoteText(1 << bit, ctypes.byref(text)) == records.STATUS_OK:
                texts.append(text.value.decode("utf-8", "replace"))
    return texts


def _colors(description):
    if not description.colors or description.colorCount == 0:
        return []
    entries = (records.XwdPictureColorEntry * description.colorCount).from_address(
        description.colors)
    return [(e.pixel, e.red, e.green, e.blue, e.flags) for e in entries]


def description_dict(picture):
    """fltInfo's report and the header's description as plain Python values:
    the C records' field names, enumerations by their X names."""
    report = records.XwdPictureInfo()
    picture.libraries.picture.xwdPictureGetInfo(picture.handle, ctypes.byref(report))
    d = picture.description
    version, name = _FORMATS.get(d.formatCode, (None, "unknown format"))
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
        "notes": _note_texts(picture.libraries.picture, d.notes),
        "problem": d.problem.decode("utf-8", "replace") or None,
        "problemStatus": d.problemStatus if d.problem else None,
        "headerSize": d.headerSize,
        "dataOffset": d.dataOffset,
        "dataSize": d.dataSize,
        "fileSize": None if d.fileSize == _NO_SIZE else d.fileSize,
        "compression": report.compression.decode("ascii", "replace"),
    }


def read(libraries, path):
    with opened(libraries, path) as picture:
        return picture.load_rgb()


def info(libraries, path):
    with opened(libraries, path) as picture:
        return description_dict(picture)
