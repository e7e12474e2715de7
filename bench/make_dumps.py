#!/usr/bin/env python3
"""Writes large version 7 XWD files with the headers an X server on x86 writes
(LSBFirst, 32-bit units and pad), filled with random pixels:

  z32.xwd    ZPixmap, depth 24 at 32 bits per pixel, TrueColor masks
  z8.xwd     ZPixmap, 8 bits per pixel, PseudoColor with 256 colormap entries
  z1.xwd     ZPixmap, 1 bit per pixel, StaticGray with 2 colormap entries
  xy8.xwd    XYPixmap, 8 planes, PseudoColor with 256 colormap entries
  xy8-half.xwd  the same at half the side, which more readers accept

usage: make_dumps.py DIR [SIDE [NAME...]]   (SIDE: width and height, default 8192;
       NAMEs: only these files, such as z32.xwd)
"""
import os
import struct
import sys


def header(fmt, depth, width, height, bits_per_pixel, bytes_per_line, visual, masks, ncolors):
    fields = [
        100, 7, fmt, depth, width, height, 0,
        0,   # byte_order LSBFirst
        32,  # bitmap_unit
        0,   # bitmap_bit_order LSBFirst
        32,  # bitmap_pad
        bits_per_pixel, bytes_per_line, visual, masks[0], masks[1], masks[2],
        8, ncolors, ncolors, width, height, 0, 0, 0,
    ]
    return struct.pack(">25I", *fields)


def colormap(count):
    entries = bytearray()
    for pixel in range(count):
        red, green, blue = (pixel * 3) & 0xFF, (pixel * 5) & 0xFF, (pixel * 7) & 0xFF
        if count == 2:
            red = green = blue = 255 * pixel
        entries += struct.pack(">IHHHBB", pixel, red * 257, green * 257, blue * 257, 7, 0)
    return bytes(entries)


def write(path, head, data_bytes):
    if WANTED and os.path.basename(path) not in WANTED:
        return
    with open(path, "wb") as out:
        out.write(head)
        left = data_bytes
        while left:
            block = min(left, 8 << 20)
            out.write(os.urandom(block))
            left -= block


WANTED = set()


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    directory = sys.argv[1]
    side = int(sys.argv[2]) if len(sys.argv) >= 3 else 8192
    WANTED.update(sys.argv[3:])
    plane_row = (side + 31) // 32 * 4
    no_masks = (0, 0, 0)
    write(os.path.join(directory, "z32.xwd"),
          header(2, 24, side, side, 32, side * 4, 4, (0xFF0000, 0xFF00, 0xFF), 0),
          side * 4 * side)
    row8 = (side * 8 + 31) // 32 * 4
    write(os.path.join(directory, "z8.xwd"),
          header(2, 8, side, side, 8, row8, 3, no_masks, 256) + colormap(256),
          row8 * side)
    write(os.path.join(directory, "z1.xwd"),
          header(2, 1, side, side, 1, plane_row, 0, no_masks, 2) + colormap(2),
          plane_row * side)
    for name, edge in (("xy8.xwd", side), ("xy8-half.xwd", max(side // 2, 1))):
        edge_row = (edge + 31) // 32 * 4
        write(os.path.join(directory, name),
              header(1, 8, edge, edge, 1, edge_row, 3, no_masks, 256) + colormap(256),
              edge_row * edge * 8)


if __name__ == "__main__":
    main()
