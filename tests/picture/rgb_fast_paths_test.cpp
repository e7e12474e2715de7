// Rows turned into RGB against a plain per-pixel reading of X's rules written
// here: every row layout the converter has a fast form for, beside layouts
// that keep the general loops, at widths that end a row on every phase of a
// byte, a word and an 8-pixel block. Each row has a buffer of its own, exactly
// as long as delivered, and the RGB row is followed by guard bytes, so that
// reads past the row (under AddressSanitizer) and writes past the last pixel
// are caught. Tall images and single rows are both described: some tables are
// built only for images with many pixels.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "case_names.h"
#include "dump_bytes.h"
#include "expect_bytes.h"
#include "expect_status.h"
#include "host_test_support.h"
#include "xwdhost/host_kernel_reference.h"
#include "xwdpicture/pixel_description.h"

namespace {

using testsupport::PrintTo;

enum class Entries { none, indexed, direct };

struct FastCase {
  const char* name;
  int version;         // 7 or 6
  uint32_t format;     // version 7: 0 XYBitmap, 1 XYPixmap, 2 ZPixmap; version 6: 0 XY, 1 Z
  uint32_t depth;      // pixmap_depth, or display_planes
  uint32_t bpp;        // bits_per_pixel (version 7 ZPixmap)
  uint32_t byteOrder;  // and bitmap_bit_order alike
  uint32_t visual;
  uint32_t masks[3];
  Entries entries;
  uint32_t count;  // colormap entries, or palette colours for version 6
};

constexpr uint32_t rgb24[3] = {0xFF0000, 0x00FF00, 0x0000FF};
constexpr uint32_t bgr24[3] = {0x0000FF, 0x00FF00, 0xFF0000};
constexpr uint32_t rgb565[3] = {0xF800, 0x07E0, 0x001F};
constexpr uint32_t rgb555[3] = {0x7C00, 0x03E0, 0x001F};
constexpr uint32_t rgb332[3] = {0xE0, 0x1C, 0x03};
constexpr uint32_t rgb101010[3] = {0x3FF00000, 0x000FFC00, 0x000003FF};
constexpr uint32_t rgb111110[3] = {0xFFE00000, 0x001FFC00, 0x000003FF};
constexpr uint32_t topBytes[3] = {0xFF000000, 0x00FF0000, 0x0000FF00};
constexpr uint32_t noMasks[3] = {0, 0, 0};

constexpr uint32_t staticGray = 0, pseudo = 3, trueColor = 4, directColor = 5;

#define MASKS(m) \
  { m[0], m[1], m[2] }

const FastCase fastCases[] = {
    // One byte a pixel, by the byte.
    {"Z8Pseudo", 7, 2, 8, 8, 0, pseudo, MASKS(noMasks), Entries::indexed, 256},
    {"Z8PseudoMsb", 7, 2, 8, 8, 1, pseudo, MASKS(noMasks), Entries::indexed, 256},
    {"Z8GreyNoColormap", 7, 2, 8, 8, 0, staticGray, MASKS(noMasks), Entries::none, 0},
    {"Z6In8Pseudo", 7, 2, 6, 8, 0, pseudo, MASKS(noMasks), Entries::indexed, 64},
    {"Z8True332", 7, 2, 8, 8, 0, trueColor, MASKS(rgb332), Entries::none, 0},
    {"XY8Pseudo", 7, 1, 8, 1, 0, pseudo, MASKS(noMasks), Entries::indexed, 256},
    {"X10Z8Palette", 6, 1, 8, 8, 1, 0, MASKS(noMasks), Entries::indexed, 256},
    {"X10XY8Grey", 6, 0, 8, 8, 1, 0, MASKS(noMasks), Entries::none, 0},
    // Two bytes a pixel, by the pair.
    {"Z16Rgb565Lsb", 7, 2, 16, 16, 0, trueColor, MASKS(rgb565), Entries::none, 0},
    {"Z16Rgb565Msb", 7, 2, 16, 16, 1, trueColor, MASKS(rgb565), Entries::none, 0},
    {"Z15Rgb555Lsb", 7, 2, 15, 16, 0, trueColor, MASKS(rgb555), Entries::none, 0},
    {"Z12Pseudo", 7, 2, 12, 16, 1, pseudo, MASKS(noMasks), Entries::indexed, 4096},
    {"Z16GreyNoColormap", 7, 2, 16, 16, 0, staticGray, MASKS(noMasks), Entries::none, 0},
    {"XY16Rgb565", 7, 1, 16, 1, 0, trueColor, MASKS(rgb565), Entries::none, 0},
    // Whole-byte channels, moved without lookups.
    {"Z24RgbLsb", 7, 2, 24, 24, 0, trueColor, MASKS(rgb24), Entries::none, 0},
    {"Z24RgbMsb", 7, 2, 24, 24, 1, trueColor, MASKS(rgb24), Entries::none, 0},
    {"Z24BgrLsb", 7, 2, 24, 24, 0, trueColor, MASKS(bgr24), Entries::none, 0},
    {"Z24BgrMsb", 7, 2, 24, 24, 1, trueColor, MASKS(bgr24), Entries::none, 0},
    {"Z32RgbLsb", 7, 2, 24, 32, 0, trueColor, MASKS(rgb24), Entries::none, 0},
    {"Z32RgbMsb", 7, 2, 24, 32, 1, trueColor, MASKS(rgb24), Entries::none, 0},
    {"Z32BgrLsb", 7, 2, 24, 32, 0, trueColor, MASKS(bgr24), Entries::none, 0},
    {"Z32TopBytesMsb", 7, 2, 32, 32, 1, trueColor, MASKS(topBytes), Entries::none, 0},
    {"Z32NoMasks", 7, 2, 24, 32, 0, trueColor, MASKS(noMasks), Entries::none, 0},
    {"XY24Rgb", 7, 1, 24, 1, 0, trueColor, MASKS(rgb24), Entries::none, 0},
    {"XY32TopBytes", 7, 1, 32, 1, 0, trueColor, MASKS(topBytes), Entries::none, 0},
    // Channels looked up one by one.
    {"Z30DirectLsb", 7, 2, 30, 32, 0, directColor, MASKS(rgb101010), Entries::direct, 1024},
    {"Z30DirectMsb", 7, 2, 30, 32, 1, directColor, MASKS(rgb101010), Entries::direct, 1024},
    {"Z30True", 7, 2, 30, 32, 0, trueColor, MASKS(rgb101010), Entries::none, 0},
    {"Z32True111110Msb", 7, 2, 32, 32, 1, trueColor, MASKS(rgb111110), Entries::none, 0},
    {"Z24DirectLsb", 7, 2, 24, 24, 0, directColor, MASKS(rgb24), Entries::direct, 256},
    {"Z24DirectMsb", 7, 2, 24, 24, 1, directColor, MASKS(rgb24), Entries::direct, 256},
    {"Z16In24Rgb565Msb", 7, 2, 16, 24, 1, trueColor, MASKS(rgb565), Entries::none, 0},
    {"Z32DirectNoColormap", 7, 2, 24, 32, 0, directColor, MASKS(rgb24), Entries::none, 0},
    // Pixels of 1, 2 and 4 bits, a byte at a time.
    {"Z1Grey", 7, 2, 1, 1, 0, staticGray, MASKS(noMasks), Entries::indexed, 2},
    {"Z1GreyMsb", 7, 2, 1, 1, 1, staticGray, MASKS(noMasks), Entries::indexed, 2},
    {"Z1NoColormap", 7, 2, 1, 1, 0, staticGray, MASKS(noMasks), Entries::none, 0},
    {"XYBitmap", 7, 0, 1, 1, 0, staticGray, MASKS(noMasks), Entries::indexed, 2},
    {"Z4Pseudo", 7, 2, 4, 4, 1, pseudo, MASKS(noMasks), Entries::indexed, 16},
    {"Z3In4Grey", 7, 2, 3, 4, 0, staticGray, MASKS(noMasks), Entries::none, 0},
    {"XY2Pseudo", 7, 1, 2, 1, 0, pseudo, MASKS(noMasks), Entries::indexed, 4},
    {"XY4Pseudo", 7, 1, 4, 1, 0, pseudo, MASKS(noMasks), Entries::indexed, 16},
    {"X10Z1Palette", 6, 1, 1, 1, 1, 0, MASKS(noMasks), Entries::indexed, 2},
    {"X10XY4Grey", 6, 0, 4, 4, 1, 0, MASKS(noMasks), Entries::none, 0},
    {"X10Z2Palette", 6, 1, 2, 2, 1, 0, MASKS(noMasks), Entries::indexed, 4},
    // Values no colormap entry describes, counted by the general loops.
    {"Z8PseudoPartial", 7, 2, 8, 8, 0, pseudo, MASKS(noMasks), Entries::indexed, 100},
    {"Z12PseudoPartial", 7, 2, 12, 16, 0, pseudo, MASKS(noMasks), Entries::indexed, 300},
    {"Z1OneEntry", 7, 2, 1, 1, 0, staticGray, MASKS(noMasks), Entries::indexed, 1},
    {"X10Z8FewColours", 6, 1, 8, 8, 1, 0, MASKS(noMasks), Entries::indexed, 40},
    // Pixels across bytes, kept in the general loops.
    {"XY5Pseudo", 7, 1, 5, 1, 0, pseudo, MASKS(noMasks), Entries::indexed, 32},
    {"X10XY3Palette", 6, 0, 3, 3, 1, 0, MASKS(noMasks), Entries::indexed, 8},
};

// Colormap components that differ in their high bytes from entry to entry.
uint16_t component(uint32_t entry, int channel) {
  const uint32_t spread[3] = {0x9E37, 0x7F4A, 0x2545};
  return uint16_t((entry + 1) * spread[channel] + uint32_t(channel) * 0x1357);
}

struct Entry {
  uint32_t pixel;
  uint16_t rgb[3];
};

uint32_t lowBit(uint32_t mask) {
  uint32_t shift = 0;
  while (!(mask >> shift & 1))
    ++shift;
  return shift;
}

uint32_t bitCount(uint32_t mask) {
  uint32_t n = 0;
  for (; mask != 0; mask >>= 1)
    n += mask & 1;
  return n;
}

std::vector<Entry> entriesOf(const FastCase& c) {
  std::vector<Entry> entries;
  for (uint32_t k = 0; k < c.count; ++k) {
    Entry e{k, {component(k, 0), component(k, 1), component(k, 2)}};
    if (c.entries == Entries::direct)
      e.pixel = k << lowBit(c.masks[0]) | k << lowBit(c.masks[1]) | k << lowBit(c.masks[2]);
    entries.push_back(e);
  }
  return entries;
}

std::vector<uint8_t> headerOf(const FastCase& c, uint32_t width, uint32_t height) {
  const std::vector<Entry> entries = entriesOf(c);
  if (c.version == 6) {
    std::vector<uint8_t> bytes = testdump::x10Header({.display_planes = int32_t(c.depth),
                                                      .pixmap_format = c.format,
                                                      .pixmap_width = int32_t(width),
                                                      .pixmap_height = int32_t(height),
                                                      .window_width = 0,
                                                      .window_height = 0,
                                                      .window_ncolors = int16_t(entries.size())});
    for (const Entry& e : entries)
      testdump::append(bytes,
                       testdump::x10ColorBig(uint16_t(e.pixel), e.rgb[0], e.rgb[1], e.rgb[2]));
    return bytes;
  }
  const uint64_t rowBits = c.format == 2 ? uint64_t(width) * c.bpp : width;
  std::vector<uint8_t> bytes =
      testdump::x11Header({.pixmap_format = c.format,
                           .pixmap_depth = c.depth,
                           .pixmap_width = width,
                           .pixmap_height = height,
                           .byte_order = c.byteOrder,
                           .bitmap_unit = 32,
                           .bitmap_bit_order = c.byteOrder,
                           .bitmap_pad = 32,
                           .bits_per_pixel = c.bpp,
                           .bytes_per_line = uint32_t((rowBits + 31) / 32 * 4),
                           .visual_class = c.visual,
                           .red_mask = c.masks[0],
                           .green_mask = c.masks[1],
                           .blue_mask = c.masks[2],
                           .colormap_entries = c.count,
                           .ncolors = c.count,
                           .window_width = width,
                           .window_height = height});
  for (const Entry& e : entries)
    testdump::append(bytes, testdump::x11ColorBig(e.pixel, e.rgb[0], e.rgb[1], e.rgb[2], 0));
  return bytes;
}

// Version 6 colours come from the palette the module gave the bitmap: here
// the colormap's high bytes, made by hand.
XwdHostPaletteCopy paletteOf(const FastCase& c) {
  XwdHostPaletteCopy palette;
  std::memset(&palette, 0, sizeof palette);
  const std::vector<Entry> entries = c.version == 6 ? entriesOf(c) : std::vector<Entry>();
  if (entries.size() > 256) {
    ADD_FAILURE() << "a palette holds at most 256 colours";
    return palette;
  }
  palette.hasPalette = entries.empty() ? 0 : 1;
  palette.entryCount = palette.colorCount = int32_t(entries.size());
  for (size_t k = 0; k < entries.size(); ++k) {
    palette.colors[k].red = uint8_t(entries[k].rgb[0] >> 8);
    palette.colors[k].green = uint8_t(entries[k].rgb[1] >> 8);
    palette.colors[k].blue = uint8_t(entries[k].rgb[2] >> 8);
  }
  return palette;
}

// Pixel x of a delivered row: whole-byte ZPixmap pixels in the file's byte
// order; every other pixel (1 and 4 bits, merged planes, version 6) of its
// bits, most significant first.
uint32_t pixelAt(const FastCase& c, const std::vector<uint8_t>& row, uint32_t x) {
  const bool zPixmap = c.version == 7 && c.format == 2;
  if (zPixmap && c.bpp % 8 == 0) {
    const uint32_t bytes = c.bpp / 8;
    uint32_t value = 0;
    for (uint32_t k = 0; k < bytes; ++k) {
      const uint32_t byte = row[size_t(x) * bytes + k];
      value |= c.byteOrder == 0 ? byte << (8 * k) : byte << (8 * (bytes - 1 - k));
    }
    return value;
  }
  const uint32_t bits = zPixmap ? c.bpp : c.depth;
  uint32_t value = 0;
  for (uint32_t k = 0; k < bits; ++k) {
    const uint64_t bit = uint64_t(x) * bits + k;
    value = value << 1 | (row[size_t(bit / 8)] >> (7 - bit % 8) & 1);
  }
  return value;
}

uint8_t spread(uint32_t field, uint32_t bits) {
  return uint8_t(std::lround(field * 255.0 / double((uint64_t{1} << bits) - 1)));
}

// The colour X gives a pixel value; *undescribed when no entry describes it
// (then black).
void colourOf(const FastCase& c, const std::vector<Entry>& entries, uint32_t v, uint8_t* rgb,
              bool* undescribed) {
  *undescribed = false;
  rgb[0] = rgb[1] = rgb[2] = 0;
  const uint32_t depthMask = c.depth >= 32 ? 0xFFFFFFFFu : (1u << c.depth) - 1;
  if (c.version == 7 && (c.visual == trueColor || c.visual == directColor)) {
    uint32_t masks[3] = {c.masks[0], c.masks[1], c.masks[2]};
    if ((masks[0] | masks[1] | masks[2]) == 0) {
      ASSERT_EQ(c.depth, 24u);  // 8-8-8 from the top, as servers split depth 24
      std::memcpy(masks, rgb24, sizeof masks);
    }
    for (int ch = 0; ch < 3; ++ch) {
      const uint32_t shift = lowBit(masks[ch]), bits = bitCount(masks[ch]);
      const uint32_t field = (v & masks[ch]) >> shift;
      if (c.visual == trueColor || entries.empty()) {
        rgb[ch] = spread(field, bits);
        continue;
      }
      bool found = false;
      for (const Entry& e : entries)
        if ((e.pixel & masks[ch]) >> shift == field) {
          rgb[ch] = uint8_t(e.rgb[ch] >> 8);
          found = true;
          break;
        }
      ASSERT_TRUE(found) << "the case's colormap leaves a level out";
    }
    return;
  }
  const uint32_t value = v & depthMask;
  if (entries.empty()) {
    const uint8_t level = c.depth == 1 && c.version == 7 ? uint8_t(value ? 0 : 255)  // 1 is black
                                                         : spread(value, c.depth);
    rgb[0] = rgb[1] = rgb[2] = level;
    return;
  }
  for (const Entry& e : entries)
    if (e.pixel == value) {
      for (int ch = 0; ch < 3; ++ch)
        rgb[ch] = uint8_t(e.rgb[ch] >> 8);
      return;
    }
  *undescribed = true;
}

uint64_t deliveredLength(const FastCase& c, uint32_t width) {
  if (c.version == 6)
    return (uint64_t(width) * c.depth + 31) / 32 * 4;
  if (c.format == 1)
    return uint64_t(c.depth) * ((uint64_t(width) + 31) / 32 * 4);
  return (uint64_t(width) * (c.format == 2 ? c.bpp : 1) + 31) / 32 * 4;
}

class RgbFastPaths : public testing::TestWithParam<FastCase> {};

TEST_P(RgbFastPaths, MatchThePerPixelRules) {
  const FastCase& c = GetParam();
  hosttest::TempDir dir;
  ASSERT_TRUE(dir.ok());
  const std::vector<Entry> entries = entriesOf(c);
  const XwdHostPaletteCopy palette = paletteOf(c);
  std::mt19937 random(1234);
  constexpr size_t guard = 16;
  std::vector<uint32_t> widths;
  for (uint32_t w = 1; w <= 18; ++w)
    widths.push_back(w);
  for (uint32_t w : {31u, 32u, 33u, 63u, 64u, 65u, 100u, 257u})
    widths.push_back(w);
  for (uint32_t height : {1u, 65536u}) {
    for (uint32_t width : widths) {
      SCOPED_TRACE(testing::Message() << "width " << width << ", height " << height);
      const std::string path = dir.file("image.xwd");
      hosttest::writeFile(path, headerOf(c, width, height));
      FileHandle file = hkOpen(path.c_str(), hkOpenRead, hkPermissionRead);
      ASSERT_NE(file, XWD_NO_FILE);
      XwdPictureDescription description;
      const Status described = xwdPictureDescribe(file, &description);
      hkClose(file);
      ASSERT_STATUS(described, statusOk);
      ASSERT_STREQ(description.problem, "");
      ASSERT_EQ(description.deliveredRowBytes, deliveredLength(c, width));
      // Rows made up here, not read: a header without its image data stands
      // for a stream, whose length the converter cannot hold it against.
      description.fileSize = UINT64_MAX;
      XwdPictureRgbConverter* converter = nullptr;
      ASSERT_STATUS(xwdPictureRgbConverterCreate(&description, &palette, &converter), statusOk);
      for (int r = 0; r < 3; ++r) {
        std::vector<uint8_t> row(size_t(description.deliveredRowBytes));
        for (uint8_t& byte : row)
          byte = uint8_t(random());
        std::vector<uint8_t> want(size_t(width) * 3 + guard, 0xA5);
        uint64_t wantUndescribed = 0;
        for (uint32_t x = 0; x < width; ++x) {
          bool undescribed = false;
          colourOf(c, entries, pixelAt(c, row, x), &want[size_t(x) * 3], &undescribed);
          wantUndescribed += undescribed;
        }
        std::vector<uint8_t> got(want.size(), 0xA5);
        uint64_t undescribed = 0;
        ASSERT_STATUS(xwdPictureRowToRgb(converter, row.data(), got.data(), &undescribed),
                      statusOk);
        EXPECT_BYTES(got, want);
        EXPECT_EQ(undescribed, wantUndescribed);
      }
      xwdPictureRgbConverterDestroy(converter);
      xwdPictureDescriptionRelease(&description);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, RgbFastPaths, testing::ValuesIn(fastCases),
                         testsupport::CaseName());

}  // namespace
