"""Images saved through Pillow come back with the same pixels, through the
package and through the tool, at the tool's default depths."""
import io

import numpy
import pytest
from PIL import Image

import xwdfilter
from conftest import black_and_white_picture, few_colour_picture, run, true_colour_picture


def palette_image():
    image = Image.fromarray(few_colour_picture(12)).convert("P", palette=Image.ADAPTIVE,
                                                             colors=12)
    assert len(image.getcolors()) == 12
    return image


def distinct_colours(count):
    """One row of count colours, every one different."""
    k = numpy.arange(count)
    row = numpy.stack([k % 256, k // 256 * 40, 255 - k % 256], axis=1).astype(numpy.uint8)
    return Image.fromarray(numpy.repeat(row[None], 3, axis=0))


def grey_image():
    return Image.fromarray(true_colour_picture()[..., 0], "L")


# (name, the image, bits per pixel and visual class the file must say)
SAVE_CASES = [
    ("rgb_true_colour", lambda: Image.fromarray(true_colour_picture()), 32, "TrueColor"),
    ("rgb_few_colours", lambda: Image.fromarray(few_colour_picture(7)), 8, "PseudoColor"),
    ("rgb_256_colours", lambda: distinct_colours(256), 8, "PseudoColor"),
    ("rgb_257_colours", lambda: distinct_colours(257), 32, "TrueColor"),
    ("palette", palette_image, 8, "PseudoColor"),
    ("grey", grey_image, 8, "PseudoColor"),
    ("bilevel", lambda: Image.fromarray(black_and_white_picture()).convert("1"), 8,
     "PseudoColor"),
]


@pytest.mark.parametrize("name, make, bits, visual", SAVE_CASES, ids=[c[0] for c in SAVE_CASES])
def test_round_trip(name, make, bits, visual, tmp_path, tool_picture):
    image = make()
    expected = numpy.asarray(image.convert("RGB"))
    path = tmp_path / f"{name}.xwd"
    image.save(path)
    with Image.open(path) as back:
        assert back.format == "XWD"
        assert numpy.array_equal(numpy.asarray(back), expected)
    description = xwdfilter.info(path)
    assert (description["version"], description["bitsPerPixel"], description["visualClass"]) \
        == (7, bits, visual)
    assert (description["width"], description["height"]) == image.size
    assert numpy.array_equal(tool_picture(path), expected)


def test_saving_to_a_stream_writes_the_same_bytes(tmp_path):
    image = Image.fromarray(true_colour_picture())
    path = tmp_path / "file.xwd"
    image.save(path)
    stream = io.BytesIO()
    image.save(stream, format="XWD")
    assert stream.getvalue() == path.read_bytes()


# One row of pixels in each mode, and the RGB each must come back as,
# composited onto black by hand: round(c x a / 255), round(v x 255 / 65535).
def _palette_with_alpha():
    image = Image.new("P", (4, 1))
    image.putpalette([200, 100, 51, 10, 20, 30, 255, 255, 255, 90, 180, 45])
    image.putdata([0, 1, 2, 3])
    image.info["transparency"] = bytes([128, 0, 255, 1])
    return image


def _palette_with_transparent_index():
    image = Image.new("P", (3, 1))
    image.putpalette([200, 100, 51, 10, 20, 30, 255, 255, 255])
    image.putdata([0, 1, 2])
    image.info["transparency"] = 1
    return image


MODE_CASES = [
    ("rgba", lambda: Image.frombytes("RGBA", (4, 1), bytes(
        [200, 100, 51, 128, 10, 20, 30, 0, 255, 255, 255, 255, 90, 180, 45, 1])),
     [[100, 50, 26], [0, 0, 0], [255, 255, 255], [0, 1, 0]], 3),
    ("la", lambda: Image.frombytes("LA", (4, 1), bytes([200, 128, 77, 0, 255, 255, 180, 254])),
     [[100] * 3, [0] * 3, [255] * 3, [179] * 3], 3),
    ("palette_alpha", _palette_with_alpha,
     [[100, 50, 26], [0, 0, 0], [255, 255, 255], [0, 1, 0]], 3),
    ("palette_transparent_index", _palette_with_transparent_index,
     [[200, 100, 51], [0, 0, 0], [255, 255, 255]], 1),
    ("grey_16", lambda: Image.frombytes("I;16", (5, 1), numpy.array(
        [0, 128, 129, 32896, 65535], "<u2").tobytes()),
     [[0] * 3, [0] * 3, [1] * 3, [128] * 3, [255] * 3], 0),
]


@pytest.mark.parametrize("name, make, expected, composited", MODE_CASES,
                         ids=[c[0] for c in MODE_CASES])
def test_modes_the_tool_takes(name, make, expected, composited, tmp_path, recwarn,
                              tool_picture):
    path = tmp_path / f"{name}.xwd"
    make().save(path)
    expected = numpy.array([expected], numpy.uint8)
    with Image.open(path) as back:
        assert numpy.array_equal(numpy.asarray(back), expected)
    assert numpy.array_equal(tool_picture(path), expected)
    messages = [str(w.message) for w in recwarn]
    if composited:
        noun = "pixel" if composited == 1 else "pixels"
        assert messages == [f"{path}: {composited} {noun} partly or wholly transparent: "
                            "composited onto black"]
    else:
        assert messages == []


def test_rgba_saves_the_pixels_the_tool_makes_of_the_same_png(tmp_path, xwdtool, recwarn):
    y, x = numpy.mgrid[0:23, 0:37]
    rgba = numpy.concatenate([true_colour_picture(), ((x * 13 + y * 5) % 256)[..., None]],
                             axis=2).astype(numpy.uint8)
    Image.fromarray(rgba, "RGBA").save(tmp_path / "source.png")
    run(xwdtool, "convert", str(tmp_path / "source.png"), str(tmp_path / "tool.xwd"))
    Image.fromarray(rgba, "RGBA").save(tmp_path / "pillow.xwd")
    assert numpy.array_equal(xwdfilter.read(tmp_path / "pillow.xwd"),
                             xwdfilter.read(tmp_path / "tool.xwd"))


@pytest.mark.parametrize("mode, names", [("I", "32-bit integers"), ("F", "floating point"),
                                         ("CMYK", None)])
def test_modes_without_an_xwd_form_are_refused(mode, names, tmp_path):
    with pytest.raises(OSError, match=f"cannot write mode {mode} .*as XWD") as refused:
        Image.new(mode, (3, 3)).save(tmp_path / "refused.xwd")
    assert "convert it to" in str(refused.value)
    if names:
        assert names in str(refused.value)
    assert not (tmp_path / "refused.xwd").exists()


def test_registration():
    assert Image.registered_extensions()[".xwd"] == "XWD"
    assert Image.MIME["XWD"] == "image/x-xwindowdump"
