"""The host kernel library and the filter module, loaded through ctypes.

The host library goes in first with RTLD_GLOBAL: the module's hk* imports
bind to it when the module is loaded. A loaded library stays in the process
(ctypes never unloads one), so each pair of paths is loaded once and the
handles are kept for the next call.
"""
import ctypes
import functools
import os
from ctypes import POINTER, c_char_p, c_int32, c_uint32, c_uint64, c_void_p
from dataclasses import dataclass

from . import host_records as records
from .library_paths import LibraryError, find_libraries


@dataclass(frozen=True)
class Libraries:
    host: ctypes.CDLL
    module: ctypes.CDLL
    host_path: str
    module_path: str


def _declare(function, result, *arguments):
    function.restype = result
    function.argtypes = arguments


def _declare_host(host):
    Status = c_int32
    Description = POINTER(records.XwdPictureDescription)
    _declare(host.hkOpen, c_uint64, c_char_p, c_int32, c_int32)
    _declare(host.hkClose, c_int32, c_uint64)
    _declare(host.xwdPictureDescribe, Status, c_uint64, Description)
    _declare(host.xwdPictureDescriptionRelease, Status, Description)
    _declare(host.xwdPictureNoteText, Status, c_uint32, POINTER(c_char_p))
    _declare(host.xwdPictureLoadRgb, Status, c_void_p, c_char_p, Description, c_void_p, c_uint64,
             POINTER(records.XwdPictureRgbLoad))
    _declare(host.xwdHostBitmapCreate, Status, c_int32, c_int32, c_int32, c_int32,
             POINTER(c_void_p))
    _declare(host.xwdHostBitmapDestroy, Status, c_void_p)
    _declare(host.xwdHostBitmapPixels, c_void_p, c_void_p)
    _declare(host.xwdHostBitmapSetPalette, Status, c_void_p, POINTER(records.ColorQuad), c_int32)
    _declare(host.xwdHostLoadRequestInit, Status, POINTER(records.LoadRequest), c_char_p,
             c_void_p, c_void_p, c_uint64, c_uint64)
    _declare(host.xwdHostSaveRequestInit, Status, POINTER(records.SaveRequest), c_char_p,
             c_void_p, c_int32, c_int32, c_void_p, c_void_p, c_void_p)


def _declare_module(module):
    _declare(module.fltInfo, c_int32, POINTER(records.InfoRequest))
    _declare(module.fltLoad, c_int32, POINTER(records.LoadRequest))
    _declare(module.fltSave, c_int32, POINTER(records.SaveRequest))


@functools.lru_cache(maxsize=None)
def _load(host_path, module_path):
    try:
        host = ctypes.CDLL(host_path, mode=os.RTLD_GLOBAL | os.RTLD_NOW, use_errno=True)
    except OSError as error:
        raise LibraryError(f"cannot load the host library {host_path}: {error}") from None
    try:
        module = ctypes.CDLL(module_path, mode=os.RTLD_LOCAL | os.RTLD_NOW)
    except OSError as error:
        raise LibraryError(f"cannot load the filter module {module_path}: {error}") from None
    try:
        _declare_host(host)
        _declare_module(module)
    except AttributeError as error:
        raise LibraryError(f"{host_path} or {module_path} lacks an entry point: {error}") \
            from None
    return Libraries(host, module, host_path, module_path)


def load_libraries(environ=None):
    """The libraries that library_paths finds now, loaded."""
    return _load(*find_libraries(environ))


def entry_address(function):
    """A library function's address, to hand to C as a function pointer."""
    return ctypes.cast(function, c_void_p).value
