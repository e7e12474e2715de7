#include "hostile_files.h"

#include "dump_bytes.h"

namespace testhostile {

namespace {

using testdump::X10Fields;
using testdump::X11Fields;

std::vector<uint8_t> withData(std::vector<uint8_t> bytes, size_t count, uint8_t value) {
  bytes.insert(bytes.end(), count, value);
  return bytes;
}

// A 100-byte header whose header_size field claims `size`: the header
// alone, never the zero bytes up to it that x11Header would make.
std::vector<uint8_t> claimingHeaderSize(uint32_t size) {
  std::vector<uint8_t> bytes = testdump::x11Header({});
  testdump::putBig(bytes, 0, 4, size);
  return bytes;
}

std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t length) {
  bytes.resize(length);
  return bytes;
}

// 8192 x 8192 PseudoColor with four colours, in 168 bytes.
std::vector<uint8_t> largePalette() {
  std::vector<uint8_t> bytes = testdump::x11Header({.pixmap_width = 8192,
                                                    .pixmap_height = 8192,
                                                    .bytes_per_line = 8192,
                                                    .colormap_entries = 4,
                                                    .ncolors = 4});
  for (uint16_t v = 0; v < 4; ++v)
    testdump::append(bytes, testdump::x11ColorBig(v, uint16_t(v * 0x4000), 0, 0xFFFF));
  return withData(bytes, 168 - bytes.size(), 1);
}

X11Fields trueColour(uint32_t width, uint32_t height) {
  return {.pixmap_depth = 24,
          .pixmap_width = width,
          .pixmap_height = height,
          .bitmap_unit = 32,
          .bitmap_pad = 32,
          .bits_per_pixel = 32,
          .bytes_per_line = width * 4,
          .visual_class = 4,
          .red_mask = 0xFF0000,
          .green_mask = 0xFF00,
          .blue_mask = 0xFF};
}

std::vector<uint8_t> withColormap(uint32_t entries) {
  std::vector<uint8_t> bytes =
      testdump::x11Header({.colormap_entries = entries, .ncolors = entries});
  for (uint16_t v = 0; v < entries; ++v)
    testdump::append(bytes, testdump::x11ColorBig(v, 0x1111, 0x2222, 0x3333));
  return withData(bytes, 8, 0);
}

std::vector<HostileFile> makeTable() {
  const char* truncated = "truncated (-103)";
  const char* tooLarge = "image too large (-101)";
  const char* readFailed = "read failed (-7)";
  const char* tooShort = "too short to hold its image";
  const char* beyond = "is beyond the limits of 65535 x 65535 and 134217728 pixels";
  X11Fields wide{.pixmap_width = 4000000000u, .pixmap_height = 1, .bytes_per_line = 4000000000u};
  X11Fields longRows{.pixmap_width = 1000, .pixmap_height = 4, .bytes_per_line = 0xFFFFFFF0u};
  // Sixteen bits a pixel may have 65536 colours; the file has none of their bytes.
  X11Fields manyColours{.pixmap_depth = 16,
                        .bitmap_unit = 16,
                        .bitmap_pad = 16,
                        .bits_per_pixel = 16,
                        .bytes_per_line = 8,
                        .colormap_entries = 65536,
                        .ncolors = 65536};
  X11Fields planes = trueColour(65535, 65535);
  planes.pixmap_format = 1, planes.pixmap_depth = 32, planes.bits_per_pixel = 1;
  planes.bytes_per_line = 8192;
  X10Fields version6{.pixmap_width = 32767, .pixmap_height = 32767};
  return {
      {"palette_8192x8192_in_168_bytes", largePalette(), truncated, tooShort},
      {"true_colour_4000x4000_in_188_bytes",
       withData(testdump::x11Header(trueColour(4000, 4000)), 88, 2), truncated, tooShort},
      {"width_4e9_one_row", withData(testdump::x11Header(wide), 40, 3), tooLarge,
       "an image of 4000000000 x 1 pixels is beyond the limits"},
      {"bytes_per_line_near_4_GiB", withData(testdump::x11Header(longRows), 40, 3), truncated,
       tooShort},
      {"ncolors_65536_without_colormap", withData(testdump::x11Header(manyColours), 16, 0),
       readFailed, "the file ends inside its header or colormap"},
      {"header_size_huge", withData(claimingHeaderSize(0xFFFFFF00u), 8, 0), truncated,
       "its header and colormap take 4294967040 bytes"},
      {"header_size_past_the_end", withData(claimingHeaderSize(400), 50, 0), truncated, tooShort},
      {"version_6_32767x32767", withData(testdump::x10Header(version6), 100, 0), tooLarge, beyond},
      {"xypixmap_32_planes_65535x65535", withData(testdump::x11Header(planes), 64, 0), tooLarge,
       beyond},
      {"cut_inside_the_header", cut(testdump::x11Header({}), 60), readFailed,
       "the file ends inside its header: 60 bytes of the 100"},
      {"cut_inside_the_colormap", cut(withColormap(4), 130), readFailed,
       "the file ends inside its header or colormap"},
  };
}

}  // namespace

const std::vector<HostileFile>& hostileFiles() {
  static const std::vector<HostileFile> table = makeTable();
  return table;
}

}  // namespace testhostile
