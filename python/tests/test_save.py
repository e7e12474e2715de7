"""Images saved through Pillow come back with the same pixels, through the
package and through the tool, at the tool's default depths."""
import io

import numpy
import pytest
from PIL import Image

import xwdfilter
from conftest import black_and_white_picture, few_colour_picture, true_colour_picture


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


def test_modes_without_an_xwd_form_are_refused(tmp_path):
    path = tmp_path / "alpha.xwd"
    with pytest.raises(OSError, match="cannot write mode RGBA as XWD"):
        Image.new("RGBA", (3, 3)).save(path)


def test_registration():
    assert Image.registered_extensions()[".xwd"] == "XWD"
    assert Image.MIME["XWD"] == "image/x-xwindowdump"
