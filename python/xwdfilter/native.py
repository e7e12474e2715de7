"""The picture library and the filter module, loaded through ctypes, and the
C interface of xwdpicture/picture.h declared on them.

The picture library goes in first with RTLD_GLOBAL: it brings the host
kernel, whose hk* services the module's imports bind to when the module is
loaded. The module's entry points are then handed to the library in an
XwdModule record, as xwdModuleOpen would fill it. A loaded library stays in
the process (ctypes never unloads one), so each pair of paths is loaded once
and kept for the next call.
"""
import ctypes
import functools
import os
from ctypes import POINTER, c_char_p, c_int32, c_uint64, c_void_p
from dataclasses import dataclass

from . import host_records as records
from .library_paths import (HOST_VARIABLE, MODULE_VARIABLE, LibraryError, load_failure,
                            locate_libraries)

Status = c_int32
Picture = c_void_p

# Callbacks the loads hand rows to (picture.h, pixel_description.h).
DeliveredSink = ctypes.CFUNCTYPE(Status, c_void_p, ctypes.c_uint32, c_void_p, c_uint64)


@dataclass(frozen=True)
class Libraries:
    picture: ctypes.CDLL
    module: ctypes.CDLL
    module_record: records.XwdModule
    picture_path: str
    module_path: str


def _declare(function, result, *arguments):
    function.restype = result
    function.argtypes = arguments


def _declare_picture(library):
    Error = POINTER(records.XwdPictureError)
    Limits = POINTER(records.XwdPictureLimits)
    Module = POINTER(records.XwdModule)
    Result = POINTER(records.XwdPictureLoadResult)
    Options = POINTER(records.XwdPictureSaveOptions)
    SaveResult = POINTER(records.XwdPictureSaveResult)
    RgbImage = POINTER(records.XwdPictureRgbImage)
    _declare(library.xwdPictureStatusText, Status, Status, c_char_p, c_uint64)
    _declare(library.xwdPictureDefaultLimits, Status, Limits)
    _declare(library.xwdPictureCheckSize, Status, c_uint64, c_uint64, Limits, Error)
    _declare(library.xwdPictureOpen, Status, Module, c_char_p, POINTER(Picture), Error)
    _declare(library.xwdPictureClose, Status, Picture)
    _declare(library.xwdPictureGetDescription, Status, Picture,
             POINTER(POINTER(records.XwdPictureDescription)))
    _declare(library.xwdPictureGetInfo, Status, Picture, POINTER(records.XwdPictureInfo))
    _declare(library.xwdPictureNoteText, Status, ctypes.c_uint32, POINTER(c_char_p))
    _declare(library.xwdPictureCheck, Status, Picture, Limits, Error)
    _declare(library.xwdPictureLoadRgb, Status, Picture, Limits, c_void_p, c_uint64, Result,
             Error)
    _declare(library.xwdPictureLoadDeliveredRows, Status, Picture, Limits, DeliveredSink,
             c_void_p, Result, Error)
    _declare(library.xwdPictureHasValues, Status, Picture, POINTER(c_int32))
    _declare(library.xwdPictureLoadValues, Status, Picture, Limits, c_void_p, c_uint64,
             POINTER(records.XwdPictureValueColours), Result, Error)
    _declare(library.xwdPictureDefaultDepth, Status, RgbImage, c_int32, POINTER(c_int32))
    _declare(library.xwdPictureSaveRgb, Status, Module, RgbImage, c_char_p, Options, Limits,
             SaveResult, Error)
    _declare(library.xwdPictureSaveValues, Status, Module,
             POINTER(records.XwdPictureValueImage), c_char_p, Options, Limits, SaveResult, Error)


def _module_record(module):
    return records.XwdModule(
        handle=module._handle, info=entry_address(module.fltInfo),
        load=entry_address(module.fltLoad), save=entry_address(module.fltSave),
        vraxLoad=entry_address(module.VRAX_Load))


@functools.lru_cache(maxsize=None)
def _load(picture_found, module_found):
    (picture_path, picture_origin), (module_path, module_origin) = picture_found, module_found
    try:
        picture = ctypes.CDLL(picture_path, mode=os.RTLD_GLOBAL | os.RTLD_NOW)
    except OSError as error:
        raise load_failure("picture library", picture_path, picture_origin, error,
                           HOST_VARIABLE) from None
    try:
        module = ctypes.CDLL(module_path, mode=os.RTLD_LOCAL | os.RTLD_NOW)
    except OSError as error:
        raise load_failure("filter module", module_path, module_origin, error,
                           MODULE_VARIABLE) from None
    try:
        _declare_picture(picture)
        record = _module_record(module)
    except AttributeError as error:
        raise LibraryError(f"{picture_path} or {module_path} lacks an entry point: {error}") \
            from None
    return Libraries(picture, module, record, picture_path, module_path)


def load_libraries(environ=None):
    """The libraries that library_paths finds now, loaded."""
    return _load(*locate_libraries(environ))


def entry_address(function):
    """A library function's address, to hand to C as a function pointer."""
    return ctypes.cast(function, c_void_p).value
