"""The XWD plugin for Pillow: Image.open reads through the module's fltLoad,
Image.save writes through its fltSave. Registered when the package is
imported."""
import contextlib
import os
import shutil
import struct
import tempfile

import numpy
from PIL import Image, ImageFile

from . import decode, encode, native, pillow_memory, row_stripes, stored_rows
from .errors import XwdError

FORMAT = "XWD"
EXTENSION = ".xwd"
MIME_TYPE = "image/x-xwindowdump"


def _accept(prefix):
    """The module's own test of the first eight bytes: header_size and
    file_version, big-endian, of either version."""
    if len(prefix) < 8:
        return False
    header_size, version = struct.unpack(">II", prefix[:8])
    return (version == 7 and header_size >= 100) or (version == 6 and header_size >= 40)


class XwdImageFile(ImageFile.ImageFile):
    format = FORMAT
    format_description = "X Window Dump"

    def _open(self):
        libraries = native.load_libraries()
        if self.filename:
            # Pillow opened this path itself: the module reads it by name at load.
            path = self.filename
            with decode.described(libraries, path) as (_, description):
                decode.check_showable(path, description)
                self._size = (description.width, description.height)
        else:
            # The module reads files by name: a stream is spooled and decoded now.
            self.im = _read_stream(libraries, self.fp)
            self._size = self.im.size
        self.mode = "RGB"
        self.tile = []

    def load(self):
        if self.im is None:
            self.im = _read_file(native.load_libraries(), self.filename, self.size)
            self.readonly = 0
            if self._exclusive_fp and self._close_exclusive_fp_after_loading:
                self.fp.close()
            self.fp = None
        return Image.Image.load(self)


def _pillow_picture(libraries, path, description):
    """The picture of the described file as Pillow's image memory."""
    decode.check_showable(path, description)
    height, width = description.height, description.width
    if not pillow_memory.maps_rgb():
        pixels = decode.load_rgb(libraries, path, description)
        return Image.frombuffer("RGB", (width, height), pixels, "raw", "RGB", 0, 1).im
    rawmode = stored_rows.stored_rawmode(description)
    pool, count = row_stripes.pool_for(height * width * 4)
    with contextlib.ExitStack() as stack:
        if pool is not None:
            stack.enter_context(pool)
        if rawmode is not None:
            return stored_rows.stored_picture(libraries, path, description, rawmode, pool, count)
        memory = pillow_memory.new_rows(height, width)
        # Pillow's pages touched on other threads while the module loads.
        touched = row_stripes.touch_async(pool, memory, count) if pool is not None else []
        pixels = decode.load_rgb(libraries, path, description)
        for done in touched:
            done.result()
        pillow_memory.fill(memory, 4 * width, width, "RGB", pool, count, pixels, 3 * width)
    return pillow_memory.map_rgb(memory, 4 * width, width)


def _read_file(libraries, path, size):
    with decode.described(libraries, path) as (_, description):
        if (description.width, description.height) != size:
            raise XwdError(path, "changed since it was opened")
        return _pillow_picture(libraries, path, description)


def _read_stream(libraries, stream):
    shown = getattr(stream, "name", None) or "<stream>"
    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, "image.xwd")
        stream.seek(0)
        with open(path, "wb") as spool:
            shutil.copyfileobj(stream, spool, 1 << 20)
        try:
            with decode.described(libraries, path) as (_, description):
                return _pillow_picture(libraries, path, description)
        except XwdError as error:
            raise XwdError(shown, error.reason, error.status) from None


_GREY_RAMP = numpy.repeat(numpy.arange(256, dtype=numpy.uint8)[:, None], 3, axis=1)


def _source_of(image):
    """(bits, pixels, palette) for encode.save, at xwdtool's default depths:
    8 bits with an exact palette up to 256 colours, else 32."""
    if image.mode == "1":
        image = image.convert("L")
    if image.mode == "L":
        return 8, numpy.asarray(image), _GREY_RAMP
    if image.mode == "P":
        palette = numpy.array(image.getpalette("RGB") or [], numpy.uint8).reshape(-1, 3)
        return 8, numpy.asarray(image), palette
    if image.mode != "RGB":
        raise OSError(f"cannot write mode {image.mode} as XWD")
    rgb = numpy.asarray(image)
    colors = image.getcolors(256)
    if colors is None:
        return 32, rgb, None
    keys = (rgb[..., 0].astype(numpy.uint32) << 16) | (rgb[..., 1].astype(numpy.uint32) << 8) \
        | rgb[..., 2]
    table = numpy.array(sorted(r << 16 | g << 8 | b for _, (r, g, b) in colors), numpy.uint32)
    palette = numpy.stack([table >> 16, (table >> 8) & 0xFF, table & 0xFF], axis=1)
    return 8, numpy.searchsorted(table, keys).astype(numpy.uint8), palette.astype(numpy.uint8)


def _save(image, fp, filename):
    shown = filename or getattr(fp, "name", None) or "<stream>"
    bits, pixels, palette = _source_of(image)
    libraries = native.load_libraries()
    # fltSave writes a file by name; its bytes then go to Pillow's fp.
    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, "image.xwd")
        try:
            encode.save(libraries, path, bits, pixels, palette)
        except XwdError as error:
            raise XwdError(shown, error.reason, error.status) from None
        with open(path, "rb") as written:
            shutil.copyfileobj(written, fp, 1 << 20)


def register():
    Image.register_open(FORMAT, XwdImageFile, _accept)
    Image.register_save(FORMAT, _save)
    Image.register_extension(FORMAT, EXTENSION)
    Image.register_mime(FORMAT, MIME_TYPE)
