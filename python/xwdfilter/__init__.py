"""XWD (X Window Dump) files through the xwdfilter module, from Python.

Importing the package registers an XWD plugin with Pillow, so that
Image.open("shot.xwd") reads and image.save("out.xwd") writes XWD. Beside it:

    read(path)  the picture as a NumPy array of (height, width, 3) uint8, RGB
    info(path)  what the header says, as a dict

Files are read and written by the picture library (libxwdpicture.so), as
xwdtool reads and writes them: one open of the file, checked before anything
is allocated for its pixels, every row loaded from that same open file. A
file that cannot be read or written raises XwdError (an OSError) naming the
file and the library's reason with its status. The libraries are found as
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
    """The XWD file's header as a dict: the library's description (format,
    formatCode, width, height, depth, bitsPerPixel, layout, byteOrder,
    visualClass, masks, colors as (pixel, red, green, blue, flags) with
    16-bit components, windowName, notes; problem: why the pixels cannot be
    shown, or None, and problemStatus: the status a load fails with, or None)
    and fltInfo's compression."""
    return decode.info(native.load_libraries(), path)


register()
