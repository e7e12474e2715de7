"""ctypes mirrors of the records exchanged with the filter module and the
reference host kernel, byte for byte as the C headers lay them out.

The filter's records are packed and keep their fields at pinned offsets; the
host library's own records follow the C compiler's natural layout. Pointers,
handles and callbacks are stored as 8-byte addresses, never as ctypes
pointer objects, so nothing here keeps Python objects alive by itself.
"""
import ctypes

from ctypes import c_char, c_int32, c_uint8, c_uint16, c_uint32, c_uint64, c_void_p

# Status and format codes.
STATUS_OK = 1
STATUS_NO_MEMORY = -1
STATUS_WRITE_FAILED = -5
STATUS_READ_FAILED = -7
STATUS_NO_FILE_NAME = -8
STATUS_BAD_FORMAT = -9
STATUS_OPEN_FAILED = -10
STATUS_NULL_ARGUMENT = -13
STATUS_CREATE_FAILED = -14
STATUS_FORMAT_UNSUPPORTED = -16
STATUS_BAD_BITS_PER_PIXEL = -27
# The host library's own.
STATUS_TRUNCATED = -103
STATUS_INCONSISTENT_HEADER = -105

FORMAT_X10_DUMP_ALT = 113
FORMAT_X10_DUMP = 132
FORMAT_X11_DUMP = 133

NO_FILE = 0xFFFFFFFFFFFFFFFF
OPEN_READ = 0
PERMISSION_READ = 0x100

NAME_BYTES = 256
PROBLEM_BYTES = 192


class ColorQuad(ctypes.Structure):
    _fields_ = [("blue", c_uint8), ("green", c_uint8), ("red", c_uint8), ("reserved", c_uint8)]


class ImageFileInfo(ctypes.Structure):
    _pack_ = 1
    _fields_ = [
        ("hostReserved0", c_uint8 * 0x004),
        ("formatCode", c_int32),
        ("hostReserved1", c_uint8 * (0x408 - 0x008)),
        ("width", c_int32),
        ("height", c_int32),
        ("bitsPerPixel", c_int32),
        ("hostReserved2", c_uint8 * (0x41C - 0x414)),
        ("dataSize", c_uint64),
        ("compression", c_uint16 * 20),
        ("infoValueA", c_int32),
        ("infoValueB", c_int32),
    ]


class InfoRequest(ctypes.Structure):
    _pack_ = 1
    _fields_ = [
        ("hostReserved0", c_uint8 * 0x0C),
        ("file", c_uint64),
        ("info", c_void_p),
    ]


class LoadRequest(ctypes.Structure):
    _pack_ = 1
    _fields_ = [
        ("fileName", c_void_p),
        ("bitmap", c_void_p),
        ("hostReserved0", c_uint8 * (0x14 - 0x10)),
        ("rowCallback", c_void_p),
        ("userData", c_uint64),
        ("hostReserved1", c_uint8 * (0x48 - 0x24)),
        ("hostContext", c_uint64),
    ]


class SaveRequest(ctypes.Structure):
    _pack_ = 1
    _fields_ = [
        ("fileName", c_void_p),
        ("bitmap", c_void_p),
        ("bitsPerPixel", c_int32),
        ("formatCode", c_int32),
        ("flags", c_uint32),
        ("convertParamA", c_uint64),
        ("convertParamB", c_uint64),
        ("hostReserved0", c_uint8 * (0x3A8 - 0x2C)),
        ("prepareSave", c_void_p),
        ("finishSave", c_void_p),
        ("fetchSaveRow", c_void_p),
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
    ]


class XwdPictureRgbLoad(ctypes.Structure):
    _fields_ = [("undescribedPixels", c_uint64), ("rowsDelivered", c_uint32)]


# Every mirrored record, for the check against the C compiler's layout.
RECORDS = (
    ColorQuad,
    ImageFileInfo,
    InfoRequest,
    LoadRequest,
    SaveRequest,
    XwdPictureColorEntry,
    XwdPictureDescription,
    XwdPictureRgbLoad,
)
