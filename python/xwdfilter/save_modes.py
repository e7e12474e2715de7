"""What Image.save hands the library for each Pillow mode: palette indices
with their palette, or RGB pixels. Alpha is composited onto black by the
tool's formula, round(c x a / 255), and the pixels it touched are counted
for the tool's warning; 16-bit grey is scaled to 8 bits as the tool scales
a PGM of maximum 65535, round(v x 255 / 65535)."""
import numpy

GREY_RAMP = numpy.repeat(numpy.arange(256, dtype=numpy.uint8)[:, None], 3, axis=1)

# Modes whose samples have no fixed maximum to scale from.
_UNSCALED = {"I": "32-bit integers", "F": "floating point"}


def composited_warning(shown, count):
    """The tool's warning for count pixels composited onto black."""
    noun = "pixel" if count == 1 else "pixels"
    return f"{shown}: {count} {noun} partly or wholly transparent: composited onto black"


def composite_on_black(samples, alpha):
    """samples (..., k) under alpha (...), both 8-bit, composited onto black."""
    a = alpha.astype(numpy.uint32)[..., None]
    return ((samples.astype(numpy.uint32) * a + 127) // 255).astype(numpy.uint8)


def _values(pixels, palette):
    return "values", pixels, palette, 0


def _rgb(pixels):
    return "rgb", pixels, None, 0


def _composited(kind, samples, alpha, palette):
    """kind's source for samples under alpha, with how many pixels it touched."""
    composited = composite_on_black(samples, alpha)
    if kind == "values":
        composited = composited[..., 0]
    return kind, composited, palette, int(numpy.count_nonzero(alpha != 255))


def _sixteen_bit_grey(image):
    wide = numpy.asarray(image).astype(numpy.uint32)
    return ((wide * 255 + 65535 // 2) // 65535).astype(numpy.uint8)


def source_of(image):
    """(kind, pixels, palette, composited) for image: kind "values" with
    (height, width) indices into palette, or "rgb" with (height, width, 3);
    composited counts the pixels alpha touched. Raises OSError for a mode
    with no XWD form."""
    mode = image.mode
    if "transparency" in image.info and mode in ("1", "L", "P", "RGB"):
        # Pillow turns a transparent index or colour into alpha.
        image, mode = image.convert("RGBA"), "RGBA"
    if mode == "1":
        image, mode = image.convert("L"), "L"
    if mode == "L":
        return _values(numpy.asarray(image), GREY_RAMP)
    if mode == "P":
        palette = numpy.array(image.getpalette("RGB") or [], numpy.uint8).reshape(-1, 3)
        return _values(numpy.asarray(image), palette)
    if mode == "RGB":
        return _rgb(numpy.asarray(image))
    if mode in ("I;16", "I;16L", "I;16B"):
        return _values(_sixteen_bit_grey(image), GREY_RAMP)
    if mode == "PA":
        image, mode = image.convert("RGBA"), "RGBA"
    if mode == "LA":
        pixels = numpy.asarray(image)
        return _composited("values", pixels[..., :1], pixels[..., 1], GREY_RAMP)
    if mode == "RGBA":
        pixels = numpy.asarray(image)
        return _composited("rgb", pixels[..., :3], pixels[..., 3], None)
    if mode in _UNSCALED:
        raise OSError(f"cannot write mode {mode} ({_UNSCALED[mode]}) as XWD: its samples have "
                      "no fixed maximum; convert it to L, I;16 or RGB first")
    raise OSError(f"cannot write mode {mode} as XWD: convert it to RGB or RGBA first")
