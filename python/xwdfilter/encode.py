"""Writing an XWD file through the picture library, version 7 at its one
default depth (bitsPerPixel 0): xwdPictureSaveRgb for RGB pixels,
xwdPictureSaveValues for palette indices with their palette."""
import ctypes

import numpy

from . import host_records as records
from .errors import name_bytes, picture_error


def _options():
    return records.XwdPictureSaveOptions(formatCode=records.FORMAT_X11_DUMP, bitsPerPixel=0,
                                         dither=0)


def _finish(libraries, shown, status, error):
    if status != records.STATUS_OK:
        raise picture_error(libraries, shown, status, error)


def save_rgb(libraries, path, shown, pixels):
    """Writes pixels, (height, width, 3) of red, green, blue, to path."""
    pixels = numpy.ascontiguousarray(pixels, numpy.uint8)
    height, width = pixels.shape[:2]
    image = records.XwdPictureRgbImage(width=width, height=height, stride=pixels.strides[0],
                                       rgb=pixels.ctypes.data)
    error = records.XwdPictureError()
    status = libraries.picture.xwdPictureSaveRgb(
        ctypes.byref(libraries.module_record), ctypes.byref(image), name_bytes(path),
        ctypes.byref(_options()), None, None, ctypes.byref(error))
    _finish(libraries, shown, status, error)


def save_values(libraries, path, shown, values, palette):
    """Writes values, (height, width) palette indices, with palette, (count, 3)
    of red, green, blue, to path."""
    values = numpy.ascontiguousarray(values, numpy.uint8)
    palette = numpy.ascontiguousarray(palette, numpy.uint8)
    height, width = values.shape[:2]
    image = records.XwdPictureValueImage(
        width=width, height=height, stride=values.strides[0], values=values.ctypes.data,
        colourCount=palette.shape[0], colours=palette.ctypes.data)
    error = records.XwdPictureError()
    status = libraries.picture.xwdPictureSaveValues(
        ctypes.byref(libraries.module_record), ctypes.byref(image), name_bytes(path),
        ctypes.byref(_options()), None, None, ctypes.byref(error))
    _finish(libraries, shown, status, error)
