#!/usr/bin/env python3
"""Writes the sample XWD files of this folder, byte for byte, from field lists.

Run from anywhere: python3 samples/make_samples.py (with --check it only
compares the files with their field lists). Every header field is
big-endian, as in any XWD file; colormap entries are stored big-endian too, as
every X11 and X10 dump writer stores them.
"""

import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# Version 7 header: 25 unsigned 32-bit fields in file order.
X11_FIELDS = (
    "header_size file_version pixmap_format pixmap_depth pixmap_width pixmap_height "
    "xoffset byte_order bitmap_unit bitmap_bit_order bitmap_pad bits_per_pixel "
    "bytes_per_line visual_class red_mask green_mask blue_mask bits_per_rgb "
    "colormap_entries ncolors window_width window_height window_x window_y "
    "window_bdrwidth"
).split()

# Version 6 header: seven 32-bit fields, then six 16-bit fields.
X10_FIELDS32 = (
    "header_size file_version display_type display_planes pixmap_format "
    "pixmap_width pixmap_height"
).split()
X10_FIELDS16 = "window_width window_height window_x window_y window_bdrwidth window_ncolors".split()


def x11_header(fields, window_name):
    name = window_name.encode("ascii") + b"\0"
    values = dict(fields, header_size=100 + len(name), file_version=7)
    return struct.pack(">25I", *(values[f] for f in X11_FIELDS)) + name


def x11_color(pixel, red, green, blue):
    # pixel, red, green, blue, flags (DoRed | DoGreen | DoBlue), pad
    return struct.pack(">IHHHBB", pixel, red, green, blue, 7, 0)


def x10_header(fields):
    values = dict(fields, header_size=40, file_version=6)
    return struct.pack(">7I", *(values[f] for f in X10_FIELDS32)) + struct.pack(
        ">5Hh", *(values[f] for f in X10_FIELDS16)
    )


def x10_color(pixel, red, green, blue):
    return struct.pack(">4H", pixel, red, green, blue)


def quadrants(width, height):
    """Palette index per pixel: four quadrants, with a diagonal of index 0."""
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            index = (1 if x >= width // 2 else 0) + (2 if y >= height // 2 else 0)
            row.append(0 if x == y else index)
        rows.append(row)
    return rows


# Black, red, green, blue, as 16-bit components.
FOUR_COLORS = [(0x0000, 0x0000, 0x0000), (0xFFFF, 0x0000, 0x0000),
               (0x0000, 0xFFFF, 0x0000), (0x0000, 0x0000, 0xFFFF)]


def pseudocolor_v7():
    """16 x 16, 8 bits, ZPixmap, PseudoColor with a 4-entry colormap."""
    width = height = 16
    header = x11_header(dict(
        pixmap_format=2, pixmap_depth=8, pixmap_width=width, pixmap_height=height,
        xoffset=0, byte_order=1, bitmap_unit=32, bitmap_bit_order=1, bitmap_pad=32,
        bits_per_pixel=8, bytes_per_line=width, visual_class=3,
        red_mask=0, green_mask=0, blue_mask=0, bits_per_rgb=8,
        colormap_entries=4, ncolors=4, window_width=width, window_height=height,
        window_x=0, window_y=0, window_bdrwidth=0), "pseudocolor")
    colormap = b"".join(x11_color(i, *c) for i, c in enumerate(FOUR_COLORS))
    data = bytes(v for row in quadrants(width, height) for v in row)
    return header + colormap + data


def truecolor_v7():
    """8 x 8, depth 24 in 32-bit pixels, ZPixmap, TrueColor, MSBFirst, no colormap."""
    width = height = 8
    header = x11_header(dict(
        pixmap_format=2, pixmap_depth=24, pixmap_width=width, pixmap_height=height,
        xoffset=0, byte_order=1, bitmap_unit=32, bitmap_bit_order=1, bitmap_pad=32,
        bits_per_pixel=32, bytes_per_line=4 * width, visual_class=4,
        red_mask=0xFF0000, green_mask=0x00FF00, blue_mask=0x0000FF, bits_per_rgb=8,
        colormap_entries=256, ncolors=0, window_width=width, window_height=height,
        window_x=0, window_y=0, window_bdrwidth=0), "truecolor")
    # Red grows to the right, green downwards, blue on the diagonal.
    data = b"".join(
        struct.pack(">I", (x * 36) << 16 | (y * 36) << 8 | (255 if x == y else 0))
        for y in range(height) for x in range(width))
    return header + data


def zformat_v6():
    """16 x 16, 8 planes, ZFormat, a 4-entry colormap: an X10 colour dump."""
    width = height = 16
    header = x10_header(dict(
        display_type=3, display_planes=8, pixmap_format=1, pixmap_width=width,
        pixmap_height=height, window_width=width, window_height=height, window_x=0,
        window_y=0, window_bdrwidth=0, window_ncolors=4))
    colormap = b"".join(x10_color(i, *c) for i, c in enumerate(FOUR_COLORS))
    # Rows of (width x planes + 31) / 32 x 4 bytes: 16 here, one byte a pixel.
    data = bytes(v for row in quadrants(width, height) for v in row)
    return header + colormap + data


SAMPLES = {
    "pseudocolor-v7.xwd": pseudocolor_v7,
    "truecolor-v7.xwd": truecolor_v7,
    "zformat-v6.xwd": zformat_v6,
}


def main():
    # --check: compare the files with what the field lists give, write nothing.
    check = sys.argv[1:] == ["--check"]
    stale = []
    for name, make in SAMPLES.items():
        path = os.path.join(HERE, name)
        if check:
            with open(path, "rb") as kept:
                if kept.read() != make():
                    stale.append(name)
        else:
            with open(path, "wb") as out:
                out.write(make())
    if stale:
        print("differ from their field lists:", " ".join(stale), file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
