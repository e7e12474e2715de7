"""A picture opened through Image.open is the file as it was opened: a path
renamed over or a file rewritten before load() gives that picture exactly
or an error saying the file changed, never another file's pixels."""
import os

import numpy
import pytest
from PIL import Image

import xwdfilter
from conftest import few_colour_picture, run, true_colour_picture

CHANGED = "the file changed while it was read"


def rename_over(path, other):
    os.replace(other, path)


def rewrite_in_place(path, other):
    with open(other, "rb") as source, open(path, "r+b") as target:
        target.write(source.read())
        target.truncate()


def rewrite_pixels(path, other):
    """The same header and length, other pixels."""
    with open(path, "r+b") as target:
        target.seek(-64, os.SEEK_END)
        target.write(bytes(range(64)))


# The library tells a change by the open file's identity, its status change
# time among it: a rename over the path, which unlinks the opened file, may be
# told as a change too.
CHANGES = [("renamed_over", rename_over), ("rewritten_in_place", rewrite_in_place),
           ("pixels_rewritten", rewrite_pixels)]


# The file put in its place: another size, or the same size with other pixels.
OTHERS = {"other_size": lambda: true_colour_picture(50, 41),
          "same_size": lambda: true_colour_picture()[::-1, ::-1]}


@pytest.mark.parametrize("other_picture", sorted(OTHERS))
@pytest.mark.parametrize("bits", ["32", "8"])
@pytest.mark.parametrize("name, change", CHANGES, ids=[c[0] for c in CHANGES])
def test_a_file_changed_between_open_and_load(name, change, bits, other_picture, xwdtool,
                                              source_ppm, tmp_path):
    original = true_colour_picture() if bits == "32" else few_colour_picture(9)
    path, other = tmp_path / "shot.xwd", tmp_path / "other.xwd"
    run(xwdtool, "convert", "--bits", bits, str(source_ppm(original, "a.ppm")), str(path))
    run(xwdtool, "convert", "--bits", bits,
        str(source_ppm(OTHERS[other_picture](), "b.ppm")), str(other))
    with Image.open(path) as image:
        change(path, other)
        try:
            image.load()
        except xwdfilter.XwdError as error:
            assert CHANGED in str(error)
            return
        assert image.size == (37, 23)
        assert numpy.array_equal(numpy.asarray(image), original)
