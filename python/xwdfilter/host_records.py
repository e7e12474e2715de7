"""ctypes mirrors of the picture library's records (xwdpicture/picture.h,
xwdpicture/pixel_description.h) and of the module record it is handed
(xwdhost/module_loader.h), byte for byte as the C compiler lays them out.

Pointers and callbacks are stored as addresses, never as ctypes pointer
objects, so nothing here keeps Python objects alive by itself.
"""
import ctypes

from ctypes import c_char, c_int32, c_uint8, c_uint16, c_uint32, c_uint64, c_void_p

STATUS_OK = 1
STATUS_BAD_FORMAT = -9

FORMAT_X10_DUMP = 132
FORMAT_X11_DUMP = 133

NAME_BYTES = 256
PROBLEM_BYTES = 192
MESSAGE_BYTES = 256
STATUS_TEXT_BYTES = 64


class XwdModule(ctypes.Structure):
    """The module's four entry points, as xwdModuleOpen fills them."""
    _fields_ = [
        ("handle", c_void_p),
        ("info", c_void_p),
        ("load", c_void_p),
        ("save", c_void_p),
        ("vraxLoad", c_void_p),
    ]


class XwdPictureError(ctypes.Structure):
    _fields_ = [("status", c_int32), ("message", c_char * MESSAGE_BYTES)]


class XwdPictureLimits(ctypes.Structure):
    _fields_ = [
        ("maxWidth", c_uint32),
        ("maxHeight", c_uint32),
        ("maxPixels", c_uint64),
        ("maxBytes", c_uint64),
    ]


class XwdPictureInfo(ctypes.Structure):
    _fields_ = [
        ("formatCode", c_int32),
        ("width", c_int32),
        ("height", c_int32),
        ("bitsPerPixel", c_int32),
        ("dataSize", c_uint64),
        ("compression", c_char * 21),
    ]


class XwdPictureColorEntry(ctypes.Structure):
    _fields_ = [
        ("pixel", c_uint32),
        ("red", c_uint16),
        ("green", c_uint16),
        ("blue", c_uint16),
        ("flags", c_uint8),
        ("pad", c_uint8),
    ]


class XwdPictureDescription(ctypes.Structure):
    _fields_ = [
        ("formatCode", c_int32),
        ("layout", c_uint32),
        ("width", c_uint32),
        ("height", c_uint32),
        ("depth", c_uint32),
        ("bitsPerPixel", c_uint32),
        ("byteOrder", c_uint32),
        ("bitmapUnit", c_uint32),
        ("bitmapBitOrder", c_uint32),
        ("bitmapPad", c_uint32),
        ("bytesPerLine", c_uint32),
        ("visualClass", c_uint32),
        ("redMask", c_uint32),
        ("greenMask", c_uint32),
        ("blueMask", c_uint32),
        ("bitsPerRgb", c_uint32),
        ("colormapEntries", c_uint32),
        ("displayType", c_int32),
        ("colorCount", c_uint32),
        ("notes", c_uint32),
        ("headerSize", c_uint64),
        ("dataOffset", c_uint64),
        ("dataSize", c_uint64),
        ("fileSize", c_uint64),
        ("deliveredRowBytes", c_uint64),
        ("colors", c_void_p),
        ("windowName", c_char * NAME_BYTES),
        ("problem", c_char * PROBLEM_BYTES),
        ("problemStatus", c_int32),
        ("xoffset", c_uint32),
        ("windowX", c_int32),
        ("windowY", c_int32),
        ("windowWidth", c_uint32),
        ("windowHeight", c_uint32),
        ("windowBorderWidth", c_uint32),
    ]


class XwdPictureLoadResult(ctypes.Structure):
    _fields_ = [
        ("undescribedPixels", c_uint64),
        ("rowsDelivered", c_uint32),
        ("notes", c_uint32),
    ]


class XwdPictureValueColours(ctypes.Structure):
    _fields_ = [("rgb", (c_uint8 * 3) * 256), ("undescribed", c_uint8 * 256)]


class XwdPictureRgbImage(ctypes.Structure):
    _fields_ = [
        ("width", c_uint32),
        ("height", c_uint32),
        ("stride", c_uint64),
        ("rgb", c_void_p),
    ]


class XwdPictureValueImage(ctypes.Structure):
    _fields_ = [
        ("width", c_uint32),
        ("height", c_uint32),
        ("stride", c_uint64),
        ("values", c_void_p),
        ("colourCount", c_uint32),
        ("colours", c_void_p),
    ]


class XwdPictureSaveOptions(ctypes.Structure):
    _fields_ = [("formatCode", c_int32), ("bitsPerPixel", c_int32), ("dither", c_int32)]


class XwdPictureSaveResult(ctypes.Structure):
    _fields_ = [
        ("bitsPerPixel", c_int32),
        ("losses", c_uint32),
        ("lossText", c_char * MESSAGE_BYTES),
    ]


# Every mirrored record, for the check against the C compiler's layout.
RECORDS = (
    XwdModule,
    XwdPictureError,
    XwdPictureLimits,
    XwdPictureInfo,
    XwdPictureColorEntry,
    XwdPictureDescription,
    XwdPictureLoadResult,
    XwdPictureValueColours,
    XwdPictureRgbImage,
    XwdPictureValueImage,
    XwdPictureSaveOptions,
    XwdPictureSaveResult,
)
