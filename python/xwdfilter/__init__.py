"""XWD (X Window Dump) files through the xwdfilter module, from Python.

Importing the package registers an XWD plugin with Pillow, so that
Image.open("shot.xwd") reads and image.save("out.xwd") writes XWD. Beside it:

    read(path)  the picture as a NumPy array of (height, width, 3) uint8, RGB
    info(path)  what the header says, as a dict

Files are read exactly as xwdtool reads them: fltInfo and the host library's
description of the header, then fltLoad with each row turned into RGB by the
host library. A file that cannot be read raises XwdError (an OSError) whose
message names the file and the reason. The libraries are found as
library_paths describes: XWDPICTURE_LIBRARY and XWDFILTER_MODULE, else the tree
the package was installed into, else the dynamic loader's search.
"""
from . import decode, native
from .errors import XwdError
from .library_paths import LibraryError
from .pillow_plugin import XwdImageFile, register

__all__ = ["read", "info", "XwdError", "LibraryError", "XwdImageFile"]
__version__ = "0.1.0"


def read(path):
    """The picture of the XWD file at path: a (height, width, 3) uint8 array
    of red, green, blue."""
    return decode.read(native.load_libraries(), path)


def info(path):
    """The XWD file's header as a dict: fltInfo's format, format code and
    compression, and the host library's description (width, height, depth,
    bitsPerPixel, layout, byteOrder, visualClass, masks, colors as
    (pixel, red, green, blue, flags) with 16-bit components, windowName,
    notes, and problem: why the pixels cannot be shown, or None)."""
    return decode.info(native.load_libraries(), path)


register()
