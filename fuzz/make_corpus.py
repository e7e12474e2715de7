#!/usr/bin/env python3
"""Writes the fuzz seed corpus: small valid XWD files of every version, layout
and depth for the load and tool targets, save requests of every version and
depth for the save target, and for the picture target a mix of those, the
pixbuf target's files from other XWD writers and files that load as values.
Run from anywhere; rewrites fuzz/corpus/ but for the pixbuf folder."""
import os
import shutil
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")

X11_FIELDS = ["header_size", "file_version", "pixmap_format", "pixmap_depth", "pixmap_width",
              "pixmap_height", "xoffset", "byte_order", "bitmap_unit", "bitmap_bit_order",
              "bitmap_pad", "bits_per_pixel", "bytes_per_line", "visual_class", "red_mask",
              "green_mask", "blue_mask", "bits_per_rgb", "colormap_entries", "ncolors",
              "window_width", "window_height", "window_x", "window_y", "window_bdrwidth"]


def pattern(count, seed):
    return bytes((seed * 31 + k * 7 + (k >> 3)) & 0xFF for k in range(count))


def x11(fmt, depth, bpp, width, height, ncolors=0, visual=3, byte_order=1, unit=8,
        bit_order=1, pad=32, header_size=100, masks=(0, 0, 0), pixels=None):
    if fmt == 1:
        data_len = depth * height * ((width + 31) // 32 * 4)
        bpl = (width + 31) // 32 * 4
    else:
        bits = width * (1 if fmt == 0 else bpp)
        bpl = (bits + pad - 1) // pad * pad // 8
        data_len = bpl * height
    values = dict.fromkeys(X11_FIELDS, 0)
    values.update(header_size=header_size, file_version=7, pixmap_format=fmt, pixmap_depth=depth,
                  pixmap_width=width, pixmap_height=height, byte_order=byte_order,
                  bitmap_unit=unit, bitmap_bit_order=bit_order, bitmap_pad=pad,
                  bits_per_pixel=bpp, bytes_per_line=bpl, visual_class=visual,
                  bits_per_rgb=8, colormap_entries=ncolors, ncolors=ncolors,
                  window_width=width, window_height=height, red_mask=masks[0],
                  green_mask=masks[1], blue_mask=masks[2])
    out = struct.pack(">25I", *(values[f] for f in X11_FIELDS))
    out += bytes(header_size - 100)
    for k in range(ncolors):
        pixel = k if pixels is None else pixels(k)
        out += struct.pack(">IHHHBB", pixel, (k * 0x1111) & 0xFFFF, (k * 0x2222) & 0xFFFF,
                           (k * 0x3333) & 0xFFFF, 7, 0)
    return out + pattern(data_len, depth + fmt * 7 + width)


def x10(fmt, planes, width, height, ncolors=0, display_type=3, header_size=40):
    if fmt == 0:
        data_len = planes * height * ((width + 31) // 32 * 4)
    else:
        data_len = height * ((width * planes + 31) // 32 * 4)
    out = struct.pack(">7I6h", header_size, 6, display_type, planes, fmt, width, height,
                      width, height, 0, 0, 0, ncolors)
    out += bytes(header_size - 40)
    for k in range(max(ncolors, 0)):
        out += struct.pack(">4H", k, (k * 0x1111) & 0xFFFF, (k * 0x2222) & 0xFFFF,
                           (k * 0x3333) & 0xFFFF)
    return out + pattern(data_len, planes + fmt * 5 + width)


def load_seeds():
    seeds = {}
    for bpp, ncolors, visual in [(1, 2, 1), (4, 16, 3), (8, 256, 3), (8, 0, 0), (8, 0, 2),
                                 (16, 0, 5), (24, 0, 4), (32, 0, 5)]:
        depth = 24 if bpp == 32 else bpp
        seeds[f"v7_z{bpp}_c{ncolors}_v{visual}"] = x11(2, depth, bpp, 10, 3, ncolors, visual)
    seeds["v7_z32_d32"] = x11(2, 32, 32, 5, 2, visual=5)
    seeds["v7_z1_lsb"] = x11(2, 1, 1, 17, 2, 2, 1, byte_order=0, bit_order=0, pad=8)
    seeds["v7_z4_lsb"] = x11(2, 4, 4, 9, 2, 16, 3, byte_order=0, pad=8)
    seeds["v7_z8_lsb_map"] = x11(2, 8, 8, 6, 2, 4, 3, byte_order=0, pad=16)
    seeds["v7_z8_header120"] = x11(2, 8, 8, 4, 2, 2, 3, header_size=120)
    for unit in (8, 16, 32):
        for pad in (8, 16, 32):
            if pad <= unit or unit == 8:
                seeds[f"v7_xybitmap_u{unit}_p{pad}"] = x11(0, 1, 1, 37, 2, 0, 0, unit=unit,
                                                            pad=pad, bit_order=unit // 16)
    seeds["v7_xybitmap_lsb"] = x11(0, 1, 1, 20, 3, 2, 0, byte_order=0, bit_order=0)
    for depth, ncolors in [(1, 2), (4, 0), (8, 16), (24, 0)]:
        seeds[f"v7_xypixmap_d{depth}_c{ncolors}"] = x11(1, depth, depth, 12, 2, ncolors,
                                                       4 if depth == 24 else 3)
    seeds["v7_xypixmap_lsb"] = x11(1, 4, 4, 9, 2, 0, 1, bit_order=0)
    for planes in (1, 4, 8):
        seeds[f"v6_z{planes}_map"] = x10(1, planes, 9, 3, 1 << planes)
        seeds[f"v6_xy{planes}_map"] = x10(0, planes, 9, 3, 1 << planes)
    for display_type in (0, 1, 2, 3):
        seeds[f"v6_z4_type{display_type}"] = x10(1, 4, 5, 2, 0, display_type)
    seeds["v6_xy1_type0"] = x10(0, 1, 40, 2, 0, 0)
    seeds["v6_z8_negative_ncolors"] = x10(1, 8, 3, 2, -3, 2)
    seeds["v6_z1_header48"] = x10(1, 1, 33, 2, 2, 1, header_size=48)
    return seeds


def save_seed(format_index, depth_index, height_index, reversed_rows, stop_at=None):
    out = bytes([format_index, depth_index, depth_index, 0, height_index])
    out += bytes([1]) if reversed_rows else bytes([0, 0])
    out += struct.pack(">i", 5)  # source width
    out += bytes([0, 5])  # converted width 5
    out += bytes([0])  # converted height: the source's
    bits = [1, 4, 8, 16, 24, 32][depth_index]
    out += bytes([0, (5 * bits + 31) // 32 * 4])
    out += pattern(64, depth_index)
    out += bytes([0, 0xF0])  # prepareSave gives 1; no fault
    out += struct.pack(">I", 7)
    out += bytes([1])  # prepareSave leaves the flags
    rows = [1, 1, 2, 3, 7][height_index] if height_index < 5 else 0
    for row in range(rows):
        out += bytes([0xF0, 0]) if row == stop_at else bytes([0])
    return out


def save_seeds():
    seeds = {}
    for format_index, name, depths in [(0, "v7", range(6)), (1, "v6", range(3)),
                                       (2, "v6alt", range(3))]:
        for depth_index in depths:
            seeds[f"{name}_d{depth_index}"] = save_seed(format_index, depth_index, 3,
                                                       depth_index % 2 == 1)
    seeds["v7_height0"] = save_seed(0, 2, 0, False)
    seeds["v7_stop_row1"] = save_seed(0, 0, 3, False, stop_at=1)
    seeds["v6_reversed_7"] = save_seed(1, 2, 4, True)
    return seeds


def png(width, height, color_type, bit_depth, rows, palette=None):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, bit_depth, color_type, 0, 0, 0))
    if palette:
        out += chunk(b"PLTE", palette)
    out += chunk(b"IDAT", zlib.compress(b"".join(b"\x00" + row for row in rows)))
    return out + chunk(b"IEND", b"")


def pixel_seeds():
    """XWD inputs for the host library's reading of pixels, beside the load seeds: channel
    masks, DirectColor colormaps, and 1-bit data whose byte and bit orders differ."""
    def xwd_332(k):
        return (k & 7) | (k << 3 & 0x38) | (k << 6 & 0xC0)
    return {
        "xwd_true16_565_lsb": x11(2, 16, 16, 7, 2, byte_order=0, visual=4,
                                  masks=(0xF800, 0x7E0, 0x1F)),
        "xwd_true24in32_bgr_lsb": x11(2, 24, 32, 5, 2, byte_order=0, visual=4,
                                      masks=(0xFF, 0xFF00, 0xFF0000)),
        "xwd_true30_1010": x11(2, 30, 32, 5, 2, visual=4, masks=(0x3FF00000, 0xFFC00, 0x3FF)),
        "xwd_true8_332_map": x11(2, 8, 8, 6, 2, 8, 4, masks=(0x07, 0x38, 0xC0)),
        "xwd_direct8_332_map": x11(2, 8, 8, 6, 2, 8, 5, masks=(0x07, 0x38, 0xC0),
                                   pixels=xwd_332),
        "xwd_direct24_map": x11(2, 24, 32, 4, 2, 256, 5, byte_order=0,
                                masks=(0xFF0000, 0xFF00, 0xFF), pixels=lambda k: k * 0x010101),
        "xwd_xybitmap_msb_bytes_lsb_bits": x11(0, 1, 1, 45, 2, 0, 0, unit=32, bit_order=0),
        "xwd_xybitmap_lsb_bytes_msb_bits": x11(0, 1, 1, 45, 2, 0, 0, byte_order=0, unit=16),
        "xwd_z1_lsb_bytes_msb_bits": x11(2, 1, 1, 33, 2, 0, 0, byte_order=0, unit=32),
        "xwd_xypixmap_d12_masks": x11(1, 12, 1, 9, 2, 0, 4, byte_order=0, unit=16, bit_order=0,
                                      masks=(0xF00, 0xF0, 0xF)),
    }


def tool_seeds():
    """PNM and PNG inputs of the tool's readers; its XWD inputs are the load seeds and these."""
    seeds = pixel_seeds()
    seeds.update({
        "p1_bitmap": b"P1\n# comment\n3 2\n1 0 1\n0 1 0\n",
        "p2_grey": b"P2\n2 2\n15\n0 5\n10 15\n",
        "p3_colour": b"P3\n2 1\n255\n255 0 0 0 0 255\n",
        "p4_bitmap": b"P4\n9 2\n" + bytes([0xA5, 0x80, 0x5A, 0x00]),
        "p5_grey16": b"P5\n2 1\n65535\n" + bytes([0x12, 0x34, 0xFF, 0xFF]),
        "p6_colour": b"P6\n2 2\n255\n" + pattern(12, 3),
        "p7_rgb_alpha": (b"P7\nWIDTH 2\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\n"
                         b"TUPLTYPE RGB_ALPHA\nENDHDR\n" + pattern(8, 4)),
        "png_rgb8": png(3, 2, 2, 8, [pattern(9, 1), pattern(9, 2)]),
        "png_grey1": png(9, 2, 0, 1, [b"\xA5\x80", b"\x5A\x00"]),
        "png_palette4": png(3, 1, 3, 4, [b"\x01\x20"], palette=pattern(9, 5)),
        "png_rgba16": png(1, 1, 6, 16, [pattern(8, 6)]),
    })
    return seeds


def picture_seeds():
    """The picture library's interface: every layout, depth, version and byte order, with and
    without colormaps, DirectColor, files of a byte a pixel that load as values, the other
    writers' files, and a PNM and a PNG that are no XWD file."""
    load, tool = load_seeds(), tool_seeds()
    seeds = {name: load[name] for name in [
        "v7_z1_c2_v1", "v7_z1_lsb", "v7_z4_c16_v3", "v7_z4_lsb", "v7_z8_c256_v3", "v7_z8_c0_v0",
        "v7_z8_lsb_map", "v7_z16_c0_v5", "v7_z24_c0_v4", "v7_z32_c0_v5", "v7_z32_d32",
        "v7_xybitmap_u16_p8", "v7_xybitmap_lsb", "v7_xypixmap_d4_c0", "v7_xypixmap_d8_c16",
        "v7_xypixmap_d24_c0", "v6_z1_map", "v6_z4_map", "v6_z8_map", "v6_xy4_map",
        "v6_z4_type0", "v6_z8_negative_ncolors"]}
    seeds.update({name: tool[name] for name in [
        "xwd_true16_565_lsb", "xwd_direct8_332_map", "xwd_direct24_map", "xwd_xypixmap_d12_masks",
        "p6_colour", "png_rgb8"]})
    pixbuf = os.path.join(CORPUS, "pixbuf")
    for name in sorted(os.listdir(pixbuf)):
        with open(os.path.join(pixbuf, name), "rb") as f:
            seeds[name] = f.read()
    seeds.update({
        "v7_z8_values_c256": x11(2, 8, 8, 7, 3, 256, 3, pad=8),
        "v7_z8_values_lsb_c5": x11(2, 8, 8, 5, 2, 5, 3, byte_order=0, pad=8),
        "v7_xypixmap_d8_values": x11(1, 8, 1, 32, 2, 256, 3),
        "v7_z24_b24_lsb": x11(2, 24, 24, 5, 2, visual=4, byte_order=0, pad=8,
                              masks=(0xFF0000, 0xFF00, 0xFF)),
        "v7_z16_direct_lsb_map": x11(2, 16, 16, 3, 2, 32, 5, byte_order=0,
                                     masks=(0xF800, 0x7E0, 0x1F), pixels=lambda k: k * 0x0841),
        "v7_z4_pseudo_no_map": x11(2, 4, 4, 6, 2, 0, 3),
    })
    return seeds


def write(folder, seeds):
    path = os.path.join(CORPUS, folder)
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    for name, data in seeds.items():
        with open(os.path.join(path, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    write("load", load_seeds())
    write("save", save_seeds())
    write("tool", tool_seeds())
    write("picture", picture_seeds())
