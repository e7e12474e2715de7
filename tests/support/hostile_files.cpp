#include "hostile_files.h"

#include <initializer_list>

#include "dump_bytes.h"

namespace testhostile {

namespace {

using testdump::X10Fields;
using testdump::X11Fields;
using testrace::KnownPicture;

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

// An 8-bit 4 x 2 file of the default header with some fields changed, and
// its eight pixels.
std::vector<uint8_t> small8(const X11Fields& fields) {
  std::vector<uint8_t> bytes = testdump::x11Header(fields);
  bytes.insert(bytes.end(), {0, 1, 2, 3, 3, 2, 1, 0});
  return bytes;
}

// The four colours of the small palette files.
constexpr uint8_t paletteColours[4][3] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {10, 20, 30}};

// Four pixels a row of the values' colours.
KnownPicture palettePicture(const std::vector<uint32_t>& values,
                            const std::vector<std::vector<uint8_t>>& colours) {
  KnownPicture picture{4, uint32_t(values.size() / 4), {}};
  for (uint32_t v : values)
    picture.rgb.insert(picture.rgb.end(), colours[v].begin(), colours[v].end());
  return picture;
}

std::vector<std::vector<uint8_t>> fourColours() {
  std::vector<std::vector<uint8_t>> colours;
  for (const auto& c : paletteColours)
    colours.push_back({c[0], c[1], c[2]});
  return colours;
}

// 8-bit PseudoColor, 4 x 2, entries k with pixel k; colormap_entries as given.
std::vector<uint8_t> v7Palette(uint32_t colormapEntries) {
  std::vector<uint8_t> bytes =
      testdump::x11Header({.colormap_entries = colormapEntries, .ncolors = 4});
  for (uint32_t k = 0; k < 4; ++k) {
    const uint8_t* c = paletteColours[k];
    testdump::append(bytes, testdump::x11ColorBig(k, uint16_t(c[0] * 257), uint16_t(c[1] * 257),
                                                  uint16_t(c[2] * 257)));
  }
  bytes.insert(bytes.end(), {0, 1, 2, 3, 3, 2, 1, 0});
  return bytes;
}

SmallFile makeSmallV7() {
  return {v7Palette(4), palettePicture({0, 1, 2, 3, 3, 2, 1, 0}, fourColours())};
}

SmallFile makeSmallV6() {
  std::vector<uint8_t> bytes = testdump::x10Header({.window_ncolors = 4});
  for (uint16_t k = 0; k < 4; ++k) {
    const uint8_t* c = paletteColours[k];
    testdump::append(bytes, testdump::x10ColorBig(k, uint16_t(c[0] * 257), uint16_t(c[1] * 257),
                                                  uint16_t(c[2] * 257)));
  }
  bytes.insert(bytes.end(), {3, 1, 0, 2, 2, 0, 1, 3});
  return {bytes, palettePicture({3, 1, 0, 2, 2, 0, 1, 3}, fourColours())};
}

// A 4-bit StaticColor file, 4 x 2, with an entry for each value; entry k
// has colour (16k, 255 - 16k, k) and the pixel field pixelOf(k).
template <class PixelOf>
std::vector<uint8_t> fourBit(uint32_t entries, PixelOf pixelOf,
                             std::initializer_list<uint8_t> data) {
  std::vector<uint8_t> bytes = testdump::x11Header({.pixmap_depth = 4,
                                                    .bits_per_pixel = 4,
                                                    .bytes_per_line = 2,
                                                    .visual_class = 2,
                                                    .bits_per_rgb = 4,
                                                    .colormap_entries = 16,
                                                    .ncolors = entries});
  for (uint32_t k = 0; k < entries; ++k)
    testdump::append(bytes,
                     testdump::x11ColorBig(pixelOf(k), uint16_t(16 * k * 257),
                                           uint16_t((255 - 16 * k) * 257), uint16_t(k * 257)));
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

std::vector<uint8_t> fourBitColour(uint32_t k) {
  return {uint8_t(16 * k), uint8_t(255 - 16 * k), uint8_t(k)};
}

// The README's split of a channel's field: v of b bits is round(v x 255 / (2^b - 1)).
uint8_t spread(uint32_t v, uint32_t bits) {
  const uint32_t top = (1u << bits) - 1;
  return uint8_t((v * 255 * 2 + top) / (2 * top));
}

struct Split {
  uint32_t redShift, redBits, greenShift, greenBits, blueShift, blueBits;
};

// A TrueColor ZPixmap of 4 x 2 at `bits` a pixel (depth 24 at 32 bits),
// MSBFirst, with the masks given and eight pixels of the depth's values.
std::vector<uint8_t> trueColourSmall(uint32_t bits, uint32_t red, uint32_t green, uint32_t blue) {
  const uint32_t depth = bits == 32 ? 24 : bits;
  std::vector<uint8_t> bytes = testdump::x11Header({.pixmap_depth = depth,
                                                    .bitmap_unit = bits == 24 ? 32 : bits,
                                                    .bitmap_pad = 32,
                                                    .bits_per_pixel = bits,
                                                    .bytes_per_line = 4 * bits / 8,
                                                    .visual_class = 4,
                                                    .red_mask = red,
                                                    .green_mask = green,
                                                    .blue_mask = blue});
  const uint32_t all = depth == 32 ? 0xFFFFFFFFu : (1u << depth) - 1;
  for (uint32_t p : {0u, 0xFFFFFFFFu, 0x55555555u, 0xAAAAAAAAu, 0x12345678u, 0x87654321u,
                     0x0F0F0F0Fu, 0xF0F0F0F0u}) {
    const uint32_t value = p & all;
    for (uint32_t byte = bits / 8; byte-- > 0;)
      bytes.push_back(uint8_t(value >> (8 * byte)));
  }
  return bytes;
}

KnownPicture trueColourPicture(uint32_t bits, const Split& s) {
  const uint32_t depth = bits == 32 ? 24 : bits;
  const uint32_t all = (1u << depth) - 1;
  KnownPicture picture{4, 2, {}};
  auto field = [](uint32_t v, uint32_t shift, uint32_t width) {
    return spread((v >> shift) & ((1u << width) - 1), width);
  };
  for (uint32_t p : {0u, 0xFFFFFFFFu, 0x55555555u, 0xAAAAAAAAu, 0x12345678u, 0x87654321u,
                     0x0F0F0F0Fu, 0xF0F0F0F0u}) {
    const uint32_t v = p & all;
    picture.rgb.insert(picture.rgb.end(),
                       {field(v, s.redShift, s.redBits), field(v, s.greenShift, s.greenBits),
                        field(v, s.blueShift, s.blueBits)});
  }
  return picture;
}

struct MaskSet {
  uint32_t bits, red, green, blue;
  Split zeroSplit;  // the README's split for all three masks 0
};

// A 1-bit MSBFirst XYBitmap of 20 x 2 in units of `unit` bits.
std::vector<uint8_t> msbBitmap(uint32_t unit) {
  return withData(testdump::x11Header({.pixmap_format = 0,
                                       .pixmap_depth = 1,
                                       .pixmap_width = 20,
                                       .bitmap_unit = unit,
                                       .bitmap_pad = 8,
                                       .bits_per_pixel = 1,
                                       .bytes_per_line = 4,
                                       .visual_class = 0}),
                  8, 0xA5);
}

std::string number(uint64_t v) {
  return std::to_string(v);
}

}  // namespace

CutRefusal cutRefusal(const std::vector<uint8_t>& file, size_t length) {
  const bool v7 = testdump::getBig(file, 4, 4) == 7;
  const uint64_t header = v7 ? 100 : 40;
  const uint64_t colours =
      v7 ? 12 * testdump::getBig(file, 76, 4) : 8 * testdump::getBig(file, 38, 2);
  const uint64_t data = header + colours, image = file.size() - data;
  if (length < 8)
    return {"read failed (-7)", "the file ends inside its header (" + number(length) + " bytes)"};
  if (length < header)
    return {"read failed (-7)", "the file ends inside its header: " + number(length) +
                                    " bytes of the " + number(header) + " of a version " +
                                    (v7 ? "7" : "6") + " header"};
  if (length < data)
    return {"read failed (-7)", "the file ends inside its header or colormap"};
  return {"truncated (-103)", "too short to hold its image: its header and colormap take " +
                                  number(data) + " bytes and its image data " + number(image) +
                                  ", the file has " + number(length)};
}

namespace {

std::vector<HostileFile> makeTable() {
  const char* truncated = "truncated (-103)";
  const char* tooLarge = "image too large (-101)";
  const char* readFailed = "read failed (-7)";
  const char* badFormat = "bad format (-9)";
  const char* inconsistent = "inconsistent header (-105)";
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
  std::vector<HostileFile> table = {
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
  auto add = [&](std::string name, std::vector<uint8_t> bytes, std::string status,
                 std::string words) {
    table.push_back({std::move(name), std::move(bytes), status, std::move(words), {}});
  };
  auto addValid = [&](std::string name, std::vector<uint8_t> bytes, KnownPicture picture) {
    table.push_back({std::move(name), std::move(bytes), "", "", std::move(picture)});
  };

  // header_size below the 100 bytes of the fields, and so large that with
  // the colormap it passes 2^32.
  for (uint32_t size : {0u, 99u})
    add("header_size_" + number(size), withData(claimingHeaderSize(size), 8, 0),
        "not an image (-102)", "the header is neither version 7 nor version 6");
  {
    std::vector<uint8_t> bytes = v7Palette(4);
    testdump::putBig(bytes, 0, 4, 0xFFFFFFF0u);
    // Its colormap would start past the end, not at the 32 bytes a 32-bit sum gives.
    add("header_size_0xFFFFFFF0_and_4_colours", bytes, readFailed,
        "the file ends inside its header or colormap");
  }

  // ncolors beyond any depth, whose 12-byte entries pass 2^32, and above
  // colormap_entries (the file holds ncolors entries: it is read).
  X11Fields sixteen{.pixmap_depth = 16,
                    .bitmap_unit = 16,
                    .bitmap_pad = 16,
                    .bits_per_pixel = 16,
                    .bytes_per_line = 8,
                    .colormap_entries = 256};
  for (uint32_t n : {0xFFFFFFFFu, 65537u, 0x15555556u}) {
    X11Fields f = sixteen;
    f.ncolors = n;
    add("ncolors_" + number(n) + "_at_16_bits", withData(testdump::x11Header(f), 16, 0), badFormat,
        "ncolors " + number(n));
  }
  addValid("ncolors_4_above_colormap_entries_2", v7Palette(2), makeSmallV7().picture);
  {
    // Pixel fields that cannot all be values of 4 bits: entry k describes value k.
    KnownPicture picture{4, 2, {}};
    for (uint32_t v : {0, 1, 5, 15, 14, 5, 3, 2}) {
      const std::vector<uint8_t> c = fourBitColour(v);
      picture.rgb.insert(picture.rgb.end(), c.begin(), c.end());
    }
    addValid(
        "colormap_pixel_0xFFFFFFFF_in_4_bits",
        fourBit(16, [](uint32_t k) { return k == 5 ? 0xFFFFFFFFu : k; }, {0x01, 0x5F, 0xE5, 0x32}),
        picture);
    // Distinct pixel fields within 4 bits: a value none names is black.
    KnownPicture blackened{4, 2, {}};
    for (uint32_t v : {0, 1, 2, 9, 9, 2, 1, 0}) {
      const std::vector<uint8_t> c = v < 3 ? fourBitColour(v + 4) : std::vector<uint8_t>{0, 0, 0};
      blackened.rgb.insert(blackened.rgb.end(), c.begin(), c.end());
    }
    // Entries k with pixel k - 4: entry 4 describes value 0.
    std::vector<uint8_t> bytes =
        fourBit(7, [](uint32_t k) { return k < 4 ? k + 10 : k - 4; }, {0x01, 0x29, 0x92, 0x10});
    addValid("colormap_leaves_value_9_undescribed", bytes, blackened);
  }

  // byte_order and bitmap_bit_order beyond MSBFirst and LSBFirst.
  for (uint32_t v : {2u, 0xFFFFFFFFu}) {
    X11Fields f;
    f.byte_order = v;
    add("byte_order_" + number(v), small8(f), inconsistent, "byte_order " + number(v));
    f = {};
    f.bitmap_bit_order = v;
    add("bitmap_bit_order_" + number(v), small8(f), inconsistent, "bitmap_bit_order " + number(v));
  }

  // bits_per_pixel that is no ZPixmap size: 0, odd, between sizes, beyond 32.
  for (uint32_t bits : {0u, 7u, 12u, 33u, 64u}) {
    X11Fields f{.pixmap_depth = bits == 0 || bits > 8 ? 8 : bits,
                .bits_per_pixel = bits,
                .bytes_per_line = bits == 0 ? 4 : (4 * bits + 7) / 8};
    add("bits_per_pixel_" + number(bits), withData(testdump::x11Header(f), 2 * f.bytes_per_line, 1),
        inconsistent, "bits_per_pixel " + number(bits));
  }

  // bitmap_pad outside 8, 16, 32 is the module's refusal; bitmap_unit
  // matters to 1-bit data alone, so an 8-bit ZPixmap with any is read.
  for (uint32_t v : {0u, 7u, 24u}) {
    X11Fields f;
    f.bitmap_pad = v;
    add("bitmap_pad_" + number(v), small8(f), badFormat, "bitmap_pad " + number(v));
    SmallFile odd = makeSmallV7();
    testdump::editX11Header(odd.bytes, [&](X11Fields& h) { h.bitmap_unit = v; });
    addValid("bitmap_unit_" + number(v) + "_in_an_8_bit_zpixmap", odd.bytes, odd.picture);
    add("bitmap_unit_" + number(v) + "_in_an_msbfirst_xybitmap", msbBitmap(v), badFormat,
        "bitmap_unit " + number(v));
  }

  // Rows shorter than their pixels.
  for (uint32_t line : {399u, 1u}) {
    X11Fields f = trueColour(100, 2);
    f.bytes_per_line = line;
    add("bytes_per_line_" + number(line) + "_for_100_pixels_of_32_bits",
        withData(testdump::x11Header(f), 800, 0), inconsistent, "bytes_per_line " + number(line));
  }

  // Products that pass 2^32: the sizes are named whole, never wrapped.
  add("width_65536_x_height_65536_x_32_bits",
      withData(testdump::x11Header(trueColour(65536, 65536)), 64, 0), tooLarge,
      "an image of 65536 x 65536 pixels is beyond the limits");
  {
    X11Fields f{.pixmap_width = 1, .pixmap_height = 65535, .bytes_per_line = 65538};
    add("bytes_per_line_x_height_past_2_32", withData(testdump::x11Header(f), 64, 0), truncated,
        number(65538ull * 65535));
    X11Fields row = trueColour(0x40000001u, 1);
    row.bytes_per_line = 4;
    add("width_x_32_bits_past_2_32_in_4_bytes", withData(testdump::x11Header(row), 4, 0),
        inconsistent, "bytes_per_line 4 cannot hold 1073741825 pixels of 32 bits");
  }

  // Masks at each true-colour size: all three 0 is the README's split;
  // one 0, overlapping or with a hole is no split at all.
  const MaskSet masks[] = {
      {8, 0xE0, 0x1C, 0x03, {6, 2, 2, 4, 0, 2}},
      {16, 0xF800, 0x07E0, 0x001F, {11, 5, 5, 6, 0, 5}},
      {24, 0xFF0000, 0xFF00, 0xFF, {16, 8, 8, 8, 0, 8}},
      {32, 0xFF0000, 0xFF00, 0xFF, {16, 8, 8, 8, 0, 8}},
  };
  for (const MaskSet& m : masks) {
    const std::string at = "_at_" + number(m.bits) + "_bits";
    addValid("masks_all_0" + at, trueColourSmall(m.bits, 0, 0, 0),
             trueColourPicture(m.bits, m.zeroSplit));
    add("red_mask_0" + at, trueColourSmall(m.bits, 0, m.green, m.blue), inconsistent,
        "red_mask is 0");
    const uint32_t lowestRed = m.red & (~m.red + 1);
    add("green_mask_overlapping_red" + at,
        trueColourSmall(m.bits, m.red, m.green | lowestRed, m.blue), inconsistent, "overlap");
    add("red_mask_with_a_hole" + at,
        trueColourSmall(m.bits, m.red ^ (lowestRed << 1), m.green, m.blue), inconsistent,
        "red_mask");
  }

  // Each small valid file cut at lengths inside each of its parts, and whole.
  const struct {
    const char* name;
    const SmallFile& file;
    std::vector<size_t> lengths;
  } cuts[] = {
      {"v7_palette", smallPaletteV7(), {0, 7, 8, 39, 40, 99, 100, 124, 148, 152, 155}},
      {"v6_palette", smallPaletteV6(), {0, 7, 8, 20, 39, 40, 56, 72, 76, 79}},
  };
  for (const auto& c : cuts) {
    for (size_t length : c.lengths) {
      const CutRefusal refusal = cutRefusal(c.file.bytes, length);
      add(std::string(c.name) + "_cut_at_" + number(length) + "_of_" + number(c.file.bytes.size()),
          cut(c.file.bytes, length), refusal.status, refusal.words);
    }
    addValid(std::string(c.name) + "_whole_" + number(c.file.bytes.size()) + "_bytes", c.file.bytes,
             c.file.picture);
  }
  return table;
}

}  // namespace

const std::vector<HostileFile>& hostileFiles() {
  static const std::vector<HostileFile> table = makeTable();
  return table;
}

const SmallFile& smallPaletteV7() {
  static const SmallFile file = makeSmallV7();
  return file;
}

const SmallFile& smallPaletteV6() {
  static const SmallFile file = makeSmallV6();
  return file;
}

}  // namespace testhostile
