"""The XWD plugin for Pillow: Image.open reads through the picture library,
Image.save writes through it. Registered when the package is imported.

Image.open opens one picture and checks it, so the size is known (and
Pillow's MAX_IMAGE_PIXELS applied) before a pixel is read; load() reads that
same picture and closes it. A stream is first spooled into an unnamed
temporary file, which the library opens by its /proc/self/fd name and keeps
open: nothing is left in TMPDIR whatever becomes of the process.
"""
import contextlib
import shutil
import struct
import tempfile
import warnings
import weakref

from PIL import Image, ImageFile

from . import decode, encode, native, pillow_memory, row_stripes, save_modes, stored_rows

FORMAT = "XWD"
EXTENSION = ".xwd"
MIME_TYPE = "image/x-xwindowdump"
_COPY_BYTES = 1 << 20


def _accept(prefix):
    """The module's own test of the first eight bytes: header_size and
    file_version, big-endian, of either version."""
    if len(prefix) < 8:
        return False
    header_size, version = struct.unpack(">II", prefix[:8])
    return (version == 7 and header_size >= 100) or (version == 6 and header_size >= 40)


def fd_name(file):
    """The name that opens the file open as `file` again, unnamed or not."""
    return f"/proc/self/fd/{file.fileno()}"


def _close(picture, spool):
    picture.close()
    if spool is not None:
        spool.close()


def _open_stream(libraries, stream):
    """(picture, spool): the stream copied into an unnamed file, opened."""
    shown = getattr(stream, "name", None) or "<stream>"
    spool = tempfile.TemporaryFile()
    try:
        stream.seek(0)
        shutil.copyfileobj(stream, spool, _COPY_BYTES)
        spool.flush()
        return decode.open_picture(libraries, fd_name(spool), shown), spool
    except BaseException:
        spool.close()
        raise


class XwdImageFile(ImageFile.ImageFile):
    format = FORMAT
    format_description = "X Window Dump"

    def _open(self):
        libraries = native.load_libraries()
        if self.filename:
            picture, spool = decode.open_picture(libraries, self.filename), None
        else:
            picture, spool = _open_stream(libraries, self.fp)
        self._picture = picture
        self._failure = None
        # Closes the picture of an image dropped without load() or close().
        self._release = weakref.finalize(self, _close, picture, spool)
        try:
            picture.check()
            size = (picture.description.width, picture.description.height)
            # Pillow warns once itself, after _open; here only its error counts.
            with warnings.catch_warnings():
                warnings.simplefilter("ignore", Image.DecompressionBombWarning)
                Image._decompression_bomb_check(size)
        except BaseException:
            self._release()
            raise
        self._size = size
        self.mode = "RGB"
        self.tile = []

    def load(self):
        if self.im is None:
            if self._failure is not None:
                raise self._failure
            try:
                self.im = _pillow_picture(self._picture)
            except Exception as error:
                self._failure = error
                raise
            finally:
                self._release()
            self.readonly = 0
            if self._exclusive_fp and self._close_exclusive_fp_after_loading:
                self.fp.close()
            self.fp = None
        return Image.Image.load(self)

    def _close_picture(self):
        release = getattr(self, "_release", None)
        if release is not None:
            release()

    def close(self):
        self._close_picture()
        super().close()

    def __exit__(self, *args):
        self._close_picture()
        super().__exit__(*args)


def _pillow_picture(picture):
    """The checked picture as Pillow's image memory."""
    d = picture.description
    height, width = d.height, d.width
    if not pillow_memory.maps_rgb():
        pixels = picture.load_rgb()
        return Image.frombuffer("RGB", (width, height), pixels, "raw", "RGB", 0, 1).im
    rawmode = stored_rows.stored_rawmode(d)
    pool, count = row_stripes.pool_for(height * width * 4)
    with contextlib.ExitStack() as stack:
        if pool is not None:
            stack.enter_context(pool)
        if rawmode is not None:
            return stored_rows.stored_picture(picture, rawmode, pool, count)
        memory = pillow_memory.new_rows(height, width)
        # Pillow's pages touched on other threads while the library loads.
        touched = row_stripes.touch_async(pool, memory, count) if pool is not None else []
        pixels = picture.load_rgb()
        for done in touched:
            done.result()
        pillow_memory.fill(memory, 4 * width, width, "RGB", pool, count, pixels, 3 * width)
    return pillow_memory.map_rgb(memory, 4 * width, width)


def _save(image, fp, filename):
    shown = filename or getattr(fp, "name", None) or "<stream>"
    kind, pixels, palette, composited = save_modes.source_of(image)
    libraries = native.load_libraries()
    # The library writes a file by name: an unnamed one, then copied to fp.
    with tempfile.TemporaryFile() as written:
        if kind == "rgb":
            encode.save_rgb(libraries, fd_name(written), shown, pixels)
        else:
            encode.save_values(libraries, fd_name(written), shown, pixels, palette)
        written.seek(0)
        shutil.copyfileobj(written, fp, _COPY_BYTES)
    if composited:
        warnings.warn(save_modes.composited_warning(shown, composited), stacklevel=3)


def register():
    Image.register_open(FORMAT, XwdImageFile, _accept)
    Image.register_save(FORMAT, _save)
    Image.register_extension(FORMAT, EXTENSION)
    Image.register_mime(FORMAT, MIME_TYPE)
