"""Fixtures of the package's tests: the built xwdtool as the oracle, known
source pictures, and the independent XWD writers that make files to read.

The package finds the libraries of the build under test through
XWDPICTURE_LIBRARY and XWDFILTER_MODULE; XWDTOOL names the tool. The ctest
hook sets all three.
"""
import os
import shutil
import subprocess

import numpy
import pytest
from PIL import Image

REPOSITORY = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SAMPLES = os.path.join(REPOSITORY, "samples")


def in_ci():
    return os.environ.get("CI") == "true"


def need_program(name):
    """The program's path; a missing one skips the test, or fails it in CI,
    where every peer is installed."""
    found = shutil.which(name)
    if found is None:
        message = f"{name} is not installed"
        if in_ci():
            pytest.fail(message)
        pytest.skip(message)
    return found


@pytest.fixture(scope="session")
def xwdtool():
    tool = os.environ.get("XWDTOOL", "")
    if not tool or not os.path.isfile(tool):
        pytest.skip("XWDTOOL does not name the built xwdtool")
    return tool


def run(*command, **options):
    options.setdefault("stdout", subprocess.PIPE)
    result = subprocess.run(command, stderr=subprocess.PIPE, **options)
    assert result.returncode == 0, f"{command}: {result.stderr.decode(errors='replace')}"
    return result


def read_ppm(path):
    with Image.open(path) as image:
        assert image.format == "PPM"
        return numpy.asarray(image.convert("RGB"))


def write_ppm(path, rgb):
    height, width = rgb.shape[:2]
    with open(path, "wb") as out:
        out.write(b"P6\n%d %d\n255\n" % (width, height) + numpy.ascontiguousarray(rgb).tobytes())


@pytest.fixture
def tool_picture(xwdtool, tmp_path):
    """The picture xwdtool decodes from an XWD file, through PPM."""
    def decode(path):
        out = tmp_path / (os.path.basename(path) + ".ppm")
        run(xwdtool, "convert", str(path), str(out))
        return read_ppm(out)
    return decode


def true_colour_picture(width=37, height=23):
    """More than 256 colours; odd sizes, so that rows are padded."""
    y, x = numpy.mgrid[0:height, 0:width]
    return numpy.stack([x * 7 % 256, y * 11 % 256, (x * y + 40) % 256], axis=2).astype(numpy.uint8)


def few_colour_picture(count, width=37, height=23):
    """count colours in diagonal bands, none of them black or white only."""
    y, x = numpy.mgrid[0:height, 0:width]
    band = (x + 2 * y) % count
    table = numpy.array([[(k * 53 + 20) % 256, (k * 97 + 5) % 256, (k * 31 + 200) % 256]
                         for k in range(count)], numpy.uint8)
    return table[band]


def black_and_white_picture(width=37, height=23):
    y, x = numpy.mgrid[0:height, 0:width]
    return numpy.repeat((((x // 3 + y // 2) % 2) * 255).astype(numpy.uint8)[..., None], 3, axis=2)


def tool_refusal(tool, path, scratch):
    """The reason xwdtool gives for refusing to convert the file at path:
    its message less "xwdtool: PATH: " and the line's end."""
    result = subprocess.run([tool, "convert", str(path), str(scratch / "refused.ppm")],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    assert result.returncode != 0, f"xwdtool converted {path}"
    prefix = f"xwdtool: {path}: "
    line = result.stderr.splitlines()[0]
    assert line.startswith(prefix), line
    return line[len(prefix):]


@pytest.fixture
def source_ppm(tmp_path):
    """Writes a known picture as PPM and returns its path."""
    def write(rgb, name="source.ppm"):
        path = tmp_path / name
        write_ppm(path, rgb)
        return path
    return write
