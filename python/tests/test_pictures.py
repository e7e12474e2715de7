"""Pictures read through the package (read() and Pillow) are the tool's, and
the source picture wherever the file holds it exactly."""
import io
import os

import numpy
import pytest
from PIL import Image

import xwdfilter
from conftest import (SAMPLES, black_and_white_picture, few_colour_picture, need_program, run,
                      true_colour_picture, write_ppm)


def read_both_ways(path):
    """read() and Image.open of the same file, which must agree."""
    array = xwdfilter.read(path)
    with Image.open(path) as image:
        assert (image.format, image.mode, image.size) == ("XWD", "RGB", array.shape[1::-1])
        assert numpy.array_equal(numpy.asarray(image), array)
    return array


# (name, xwdtool convert options, source picture); every one of these depths
# keeps the picture exactly.
TOOL_CASES = [
    ("v7_1bit", ["--bits", "1"], black_and_white_picture),
    ("v7_4bit", ["--bits", "4"], lambda: few_colour_picture(16)),
    ("v7_8bit", ["--bits", "8"], lambda: few_colour_picture(200)),
    ("v7_24bit", ["--bits", "24"], true_colour_picture),
    ("v7_32bit", ["--bits", "32"], true_colour_picture),
    ("v7_default_palette", [], lambda: few_colour_picture(5)),
    ("v7_default_truecolour", [], true_colour_picture),
    ("v6_1bit", ["--version", "6", "--bits", "1"], black_and_white_picture),
    ("v6_4bit", ["--version", "6", "--bits", "4"], lambda: few_colour_picture(16)),
    ("v6_8bit", ["--version", "6", "--bits", "8"], lambda: few_colour_picture(256)),
]


@pytest.mark.parametrize("name, options, picture", TOOL_CASES, ids=[c[0] for c in TOOL_CASES])
def test_files_the_tool_writes(name, options, picture, xwdtool, source_ppm, tool_picture,
                               tmp_path):
    source = picture()
    xwd = tmp_path / f"{name}.xwd"
    run(xwdtool, "convert", *options, str(source_ppm(source)), str(xwd))
    array = read_both_ways(xwd)
    assert numpy.array_equal(array, source)
    assert numpy.array_equal(array, tool_picture(xwd))


def test_16_bit_file_is_the_tools_picture(xwdtool, source_ppm, tool_picture, tmp_path):
    source = true_colour_picture()
    xwd = tmp_path / "v7_16bit.xwd"
    run(xwdtool, "convert", "--bits", "16", str(source_ppm(source)), str(xwd))
    array = read_both_ways(xwd)
    assert numpy.array_equal(array, tool_picture(xwd))
    # 5-6-5: each component within the step of its bits.
    assert numpy.abs(array.astype(int) - source).max(axis=(0, 1)).tolist() <= [8, 4, 8]


@pytest.mark.parametrize("sample", ["pseudocolor-v7.xwd", "truecolor-v7.xwd", "zformat-v6.xwd"])
def test_sample_files(sample, tool_picture):
    path = os.path.join(SAMPLES, sample)
    assert numpy.array_equal(read_both_ways(path), tool_picture(path))


# (name, program, arguments before the source, picture, whether the file keeps
# the picture exactly). The files of all of them are also the tool's pictures.
PEER_CASES = [
    ("magick_truecolor", "convert-im6.q16", ["-type", "TrueColor"], true_colour_picture, True),
    ("magick_palette", "convert-im6.q16", ["-type", "Palette"],
     lambda: few_colour_picture(40), True),
    ("magick_bilevel", "convert-im6.q16", ["-type", "Bilevel"], black_and_white_picture, True),
    ("pnmtoxwd_ppm", "pnmtoxwd", [], true_colour_picture, True),
    ("pnmtoxwd_pseudodepth8", "pnmtoxwd", ["-pseudodepth", "8"],
     lambda: few_colour_picture(40), True),
    ("pnmtoxwd_directcolor", "pnmtoxwd", ["-directcolor"], true_colour_picture, True),
    ("ffmpeg_bgra", "ffmpeg", ["bgra"], true_colour_picture, True),
    ("ffmpeg_rgb565le", "ffmpeg", ["rgb565le"], true_colour_picture, False),
    ("ffmpeg_pal8", "ffmpeg", ["pal8"], lambda: few_colour_picture(40), False),
]


def _write_with_peer(program, arguments, source, directory):
    ppm = directory / "source.ppm"
    xwd = directory / "peer.xwd"
    write_ppm(ppm, source)
    if program == "ffmpeg":
        height, width = source.shape[:2]
        run(need_program("ffmpeg"), "-nostdin", "-v", "error", "-y", "-i", str(ppm),
            "-pix_fmt", arguments[0], "-c:v", "xwd", "-f", "image2", str(xwd))
    elif program == "pnmtoxwd":
        with open(xwd, "wb") as out:
            run(need_program(program), *arguments, str(ppm), stdout=out)
    else:
        run(need_program(program), str(ppm), *arguments, f"xwd:{xwd}")
    return xwd


@pytest.mark.parametrize("name, program, arguments, picture, exact", PEER_CASES,
                         ids=[c[0] for c in PEER_CASES])
def test_files_other_programs_write(name, program, arguments, picture, exact, tool_picture,
                                    tmp_path):
    source = picture()
    xwd = _write_with_peer(program, arguments, source, tmp_path)
    array = read_both_ways(xwd)
    assert numpy.array_equal(array, tool_picture(xwd))
    if exact:
        assert numpy.array_equal(array, source)


def test_a_stream_reads_like_its_file(xwdtool, source_ppm, tmp_path):
    source = true_colour_picture()
    xwd = tmp_path / "stream.xwd"
    run(xwdtool, "convert", str(source_ppm(source)), str(xwd))
    with Image.open(io.BytesIO(xwd.read_bytes())) as image:
        assert image.format == "XWD"
        assert numpy.array_equal(numpy.asarray(image), source)
