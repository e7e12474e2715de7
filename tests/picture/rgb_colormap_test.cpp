// Colours from colormaps: which entry describes a value (the pixel field,
// else the entry's place), values no entry describes, files without colormap,
// and DirectColor's lookup of each channel on its own.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expect_status.h"
#include "rgb_decode_support.h"
#include "x_image_writer.h"

namespace {

using rgbtest::Rgb;

struct ColormapCase {
  const char* what;
  uint32_t depth, bitsPerPixel, visualClass;
  std::vector<ximage::Entry> colormap;
  std::vector<uint32_t> pixels;
  std::vector<Rgb> expected;
  uint64_t undescribed;
  uint32_t notes;
};

ximage::Entry entry(uint32_t pixel, uint8_t red, uint8_t green, uint8_t blue) {
  // Low bytes that a rounding reader would carry up.
  return {pixel, uint16_t(red << 8 | 0xFF), uint16_t(green << 8 | 0xFF),
          uint16_t(blue << 8 | 0xFF)};
}

std::vector<ximage::Entry> numbered(uint32_t count, uint32_t firstPixel) {
  std::vector<ximage::Entry> out;
  for (uint32_t k = 0; k < count; ++k)
    out.push_back(entry(firstPixel + k, uint8_t(10 * k), uint8_t(100 + k), uint8_t(250 - k)));
  return out;
}
Rgb numberedColour(uint32_t k) {
  return {uint8_t(10 * k), uint8_t(100 + k), uint8_t(250 - k)};
}

std::vector<ColormapCase> colormapCases() {
  const Rgb black{0, 0, 0}, white{255, 255, 255};
  std::vector<ColormapCase> cases;
  cases.push_back(
      {"distinct pixel fields name their values",
       8,
       8,
       3,
       {entry(200, 1, 2, 3), entry(3, 4, 5, 6), entry(17, 7, 8, 9), entry(99, 0xFE, 0, 1)},
       {200, 3, 17, 99, 0, 5},
       {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {0xFE, 0, 1}, black, black},
       2,
       0});
  // The module's own files: entry k carries pixel k + 1, the last one 2^depth.
  cases.push_back({"pixel fields k + 1: entry k describes value k",
                   4,
                   4,
                   3,
                   numbered(16, 1),
                   {0, 1, 9, 15},
                   {numberedColour(0), numberedColour(1), numberedColour(9), numberedColour(15)},
                   0,
                   0});
  cases.push_back({"repeated pixel fields: entry k describes value k",
                   8,
                   8,
                   2,
                   {entry(0, 1, 1, 1), entry(0, 2, 2, 2), entry(0, 3, 3, 3)},
                   {0, 1, 2, 3, 255},
                   {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, black, black},
                   2,
                   0});
  cases.push_back({"a grey colormap at 1 bit",
                   1,
                   1,
                   0,
                   {entry(0, 0x40, 0x40, 0x40), entry(1, 0xC0, 0xC0, 0xC0)},
                   {0, 1, 1},
                   {{0x40, 0x40, 0x40}, {0xC0, 0xC0, 0xC0}, {0xC0, 0xC0, 0xC0}},
                   0,
                   0});
  cases.push_back({"a 16-bit colormap",
                   16,
                   16,
                   3,
                   numbered(20, 0),
                   {19, 0, 20, 65535},
                   {numberedColour(19), numberedColour(0), black, black},
                   2,
                   0});
  // Without colormap.
  cases.push_back({"StaticGray at 1 bit: 1 is black", 1, 1, 0, {}, {1, 0}, {black, white}, 0, 0});
  cases.push_back({"PseudoColor at 1 bit without colormap",
                   1,
                   1,
                   3,
                   {},
                   {1, 0},
                   {black, white},
                   0,
                   xwdPictureNoteColoursWithoutColormap});
  cases.push_back({"StaticGray at 4 bits",
                   4,
                   4,
                   0,
                   {},
                   {0, 1, 8, 15},
                   {black, {17, 17, 17}, {136, 136, 136}, white},
                   0,
                   0});
  cases.push_back({"GrayScale at 8 bits",
                   8,
                   8,
                   1,
                   {},
                   {0, 0x7F, 0xFF},
                   {black, {0x7F, 0x7F, 0x7F}, white},
                   0,
                   0});
  cases.push_back({"StaticColor at 4 bits as grey levels",
                   4,
                   8,
                   2,
                   {},
                   {0, 5, 15},
                   {black, {85, 85, 85}, white},
                   0,
                   xwdPictureNoteColoursWithoutColormap});
  cases.push_back({"PseudoColor at 8 bits as grey levels",
                   8,
                   8,
                   3,
                   {},
                   {0, 0x40, 0xFF},
                   {black, {0x40, 0x40, 0x40}, white},
                   0,
                   xwdPictureNoteColoursWithoutColormap});
  cases.push_back({"StaticGray at 16 bits",
                   16,
                   16,
                   0,
                   {},
                   {0, 0x8000, 0xFFFF, 0x0101},
                   {black, {128, 128, 128}, white, {1, 1, 1}},
                   0,
                   0});
  cases.push_back({"GrayScale at 24 bits",
                   24,
                   32,
                   1,
                   {},
                   {0, 0x800000, 0xFFFFFF, 0x7FFFFF},
                   {black, {128, 128, 128}, white, {127, 127, 127}},
                   0,
                   0});
  return cases;
}

TEST(RgbColormap, EntriesDescribeValuesByPixelFieldOrPlace) {
  for (const ColormapCase& c : colormapCases()) {
    SCOPED_TRACE(c.what);
    ximage::Image image;
    image.depth = c.depth;
    image.bitsPerPixel = c.bitsPerPixel;
    image.visualClass = c.visualClass;
    image.colormap = c.colormap;
    image.width = uint32_t(c.pixels.size());
    image.pixels = c.pixels;
    const rgbtest::Decoded got = rgbtest::decode(ximage::x11File(image));
    EXPECT_STATUS(got.describe, statusOk);
    EXPECT_EQ(got.problem, "");
    EXPECT_EQ(got.notes, c.notes);
    EXPECT_STATUS(got.load, statusOk);
    EXPECT_EQ(got.undescribed, c.undescribed);
    std::string what;
    EXPECT_EQ(rgbtest::firstDifference(got.rgb, c.expected, &what), -1) << what;
  }
}

// An 8-bit DirectColor screen's colormap as xwd writes it: entry i has i in
// every field, so the 2-bit blue field repeats from entry 4 on.
std::vector<ximage::Entry> direct332(uint32_t pixelOf(uint32_t)) {
  std::vector<ximage::Entry> out;
  for (uint32_t i = 0; i < 8; ++i)
    out.push_back(
        entry(pixelOf(i), uint8_t(30 * i + 5), uint8_t(200 - 20 * i), uint8_t(31 * i + 1)));
  return out;
}
uint32_t serverPixel(uint32_t i) {
  return (i & 7) | (i << 3 & 0x38) | (i << 6 & 0xC0);
}
uint32_t zeroPixel(uint32_t) {
  return 0;
}
uint8_t red332(uint32_t l) {
  return uint8_t(30 * l + 5);
}
uint8_t green332(uint32_t l) {
  return uint8_t(200 - 20 * l);
}
uint8_t blue332(uint32_t l) {
  return uint8_t(31 * l + 1);
}
uint32_t pixel332(uint32_t red, uint32_t green, uint32_t blue) {
  return red | green << 3 | blue << 6;
}

TEST(RgbColormap, DirectColorLooksEachChannelUp) {
  struct Case {
    const char* what;
    std::vector<ximage::Entry> colormap;
    std::vector<uint32_t> pixels;
    std::vector<Rgb> expected;
    uint64_t undescribed;
  };
  const Case cases[] = {
      {"xwd's entries: the first entry with a blue field gives its level",
       direct332(serverPixel),
       {pixel332(0, 0, 0), pixel332(7, 1, 3), pixel332(2, 6, 1), pixel332(5, 3, 2)},
       {{red332(0), green332(0), blue332(0)},
        {red332(7), green332(1), blue332(3)},
        {red332(2), green332(6), blue332(1)},
        {red332(5), green332(3), blue332(2)}},
       0},
      {"pixel fields that leave levels out: entry l gives level l",
       direct332(zeroPixel),
       {pixel332(7, 1, 3), pixel332(4, 4, 0)},
       {{red332(7), green332(1), blue332(3)}, {red332(4), green332(4), blue332(0)}},
       0},
      {"too few entries: an undescribed level is 0 and counted",
       {entry(0, 9, 8, 7), entry(pixel332(1, 1, 1), 6, 5, 4)},
       {pixel332(1, 0, 1), pixel332(5, 1, 0), pixel332(0, 0, 3)},
       {{6, 8, 4}, {0, 5, 7}, {9, 8, 0}},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ximage::Image image;
    image.depth = 8;
    image.bitsPerPixel = 8;
    image.visualClass = 5;
    image.redMask = 0x07;
    image.greenMask = 0x38;
    image.blueMask = 0xC0;
    image.colormap = c.colormap;
    image.width = uint32_t(c.pixels.size());
    image.pixels = c.pixels;
    const rgbtest::Decoded got = rgbtest::decode(ximage::x11File(image));
    EXPECT_EQ(got.problem, "");
    EXPECT_STATUS(got.load, statusOk);
    EXPECT_EQ(got.undescribed, c.undescribed);
    std::string what;
    EXPECT_EQ(rgbtest::firstDifference(got.rgb, c.expected, &what), -1) << what;
  }
}

// A 24-bit DirectColor screen with 256 entries whose levels are not linear;
// the same pixels as TrueColor ignore the colormap.
TEST(RgbColormap, DirectColorAt24BitsAgainstTrueColor) {
  std::vector<ximage::Entry> colormap;
  for (uint32_t i = 0; i < 256; ++i)
    colormap.push_back(
        entry(i * 0x010101, uint8_t(255 - i), uint8_t(i * i >> 8), uint8_t(i ^ 0x5A)));
  const std::vector<uint32_t> pixels = rgbtest::randomPixels(24, 24, 3);
  for (uint32_t byteOrder : {0u, 1u}) {
    for (uint32_t visualClass : {4u, 5u}) {
      SCOPED_TRACE((visualClass == 5 ? "DirectColor, " : "TrueColor, ") +
                   std::string(byteOrder ? "MSBFirst" : "LSBFirst"));
      ximage::Image image;
      image.depth = 24;
      image.bitsPerPixel = 32;
      image.byteOrder = byteOrder;
      image.visualClass = visualClass;
      image.redMask = 0xFF0000;
      image.greenMask = 0xFF00;
      image.blueMask = 0xFF;
      image.colormap = colormap;
      image.width = 6;
      image.height = 4;
      image.pixels = pixels;
      std::vector<Rgb> expected;
      for (uint32_t v : pixels) {
        const uint32_t r = v >> 16, g = v >> 8 & 255, b = v & 255;
        if (visualClass == 5)
          expected.push_back({uint8_t(255 - r), uint8_t(g * g >> 8), uint8_t(b ^ 0x5A)});
        else
          expected.push_back({uint8_t(r), uint8_t(g), uint8_t(b)});
      }
      const rgbtest::Decoded got = rgbtest::decode(ximage::x11File(image));
      EXPECT_STATUS(got.load, statusOk) << got.problem;
      std::string what;
      EXPECT_EQ(rgbtest::firstDifference(got.rgb, expected, &what), -1) << what;
    }
  }
}

}  // namespace
