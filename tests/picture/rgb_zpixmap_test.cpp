// ZPixmap files stored as X stores them, at every pairing of depth and bits
// per pixel X servers use, in both byte orders and both bit orders, decoded
// through the module and the host library and compared with the pixels put in.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expect_status.h"
#include "rgb_decode_support.h"
#include "x_image_writer.h"

namespace {

using rgbtest::Masks;
using rgbtest::Rgb;

// A colormap entry per value whose high bytes tell the values apart and whose
// low bytes must not matter.
ximage::Entry distinctEntry(uint32_t k) {
  return {k, uint16_t((k * 37 & 255) << 8 | 0x7F), uint16_t((255 - (k & 255)) << 8 | 0xFF),
          uint16_t((k * 101 & 255) << 8 | 0x80)};
}
Rgb distinctColour(uint32_t k) {
  return {uint8_t(k * 37), uint8_t(255 - (k & 255)), uint8_t(k * 101)};
}

struct ZCase {
  const char* what;
  uint32_t depth, bitsPerPixel, visualClass;
  Masks masks;          // TrueColor and DirectColor
  bool colormap;        // a distinct entry for every value (colour classes)
  uint32_t extraBytes;  // slack at the end of each row
};

constexpr Masks noMasks{0, 0, 0};

const ZCase zCases[] = {
    {"depth 1, StaticGray without colormap", 1, 1, 0, noMasks, false, 0},
    {"depth 1, PseudoColor", 1, 1, 3, noMasks, true, 0},
    {"depth 4 in 4 bits, PseudoColor", 4, 4, 3, noMasks, true, 0},
    {"depth 4 in 8 bits, PseudoColor", 4, 8, 3, noMasks, true, 0},
    {"depth 8, PseudoColor", 8, 8, 3, noMasks, true, 0},
    {"depth 8, StaticColor", 8, 8, 2, noMasks, true, 0},
    {"depth 8, GrayScale with colormap", 8, 8, 1, noMasks, true, 0},
    {"depth 12 in 16 bits, PseudoColor", 12, 16, 3, noMasks, true, 0},
    {"depth 8, TrueColor 3-3-2, red at the bottom", 8, 8, 4, {0x07, 0x38, 0xC0}, false, 0},
    {"depth 8, TrueColor 3-3-2, red at the top", 8, 8, 4, {0xE0, 0x1C, 0x03}, false, 0},
    {"depth 15 in 16 bits, TrueColor 5-5-5", 15, 16, 4, {0x7C00, 0x3E0, 0x1F}, false, 0},
    {"depth 16, TrueColor 5-6-5", 16, 16, 4, {0xF800, 0x7E0, 0x1F}, false, 0},
    {"depth 16, TrueColor 5-6-5, red at the bottom", 16, 16, 4, {0x1F, 0x7E0, 0xF800}, false, 0},
    {"depth 16, DirectColor without colormap", 16, 16, 5, {0xF800, 0x7E0, 0x1F}, false, 0},
    {"depth 24 in 24 bits, TrueColor", 24, 24, 4, {0xFF0000, 0xFF00, 0xFF}, false, 0},
    {"depth 24 in 24 bits, red at the bottom", 24, 24, 4, {0xFF, 0xFF00, 0xFF0000}, false, 0},
    {"depth 24 in 24 bits, rows of 4 x width", 24, 24, 4, {0xFF0000, 0xFF00, 0xFF}, false, 1},
    {"depth 24 in 32 bits, TrueColor", 24, 32, 4, {0xFF0000, 0xFF00, 0xFF}, false, 0},
    {"depth 24 in 32 bits, red at the bottom", 24, 32, 4, {0xFF, 0xFF00, 0xFF0000}, false, 0},
    {"depth 24 in 32 bits, DirectColor without colormap",
     24,
     32,
     5,
     {0xFF0000, 0xFF00, 0xFF},
     false,
     0},
    {"depth 24 in 32 bits, 4-bit fields", 24, 32, 4, {0xF00000, 0xF00, 0xF}, false, 0},
    {"depth 30 in 32 bits, 10-10-10", 30, 32, 4, {0x3FF00000, 0xFFC00, 0x3FF}, false, 0},
    {"depth 30 in 32 bits, 10-10-10, red at the bottom",
     30,
     32,
     4,
     {0x3FF, 0xFFC00, 0x3FF00000},
     false,
     0},
    {"depth 32, TrueColor", 32, 32, 4, {0xFF0000, 0xFF00, 0xFF}, false, 0},
    {"depth 32, 16-bit fields", 32, 32, 4, {0xFFFF0000, 0xFF00, 0xFF}, false, 0},
};

TEST(RgbZPixmap, EveryDepthAndOrderGivesBackThePixels) {
  for (const ZCase& c : zCases) {
    for (uint32_t byteOrder : {ximage::lsbFirst, ximage::msbFirst}) {
      for (uint32_t bitOrder : {ximage::lsbFirst, ximage::msbFirst}) {
        SCOPED_TRACE(std::string(c.what) + (byteOrder ? ", MSBFirst bytes" : ", LSBFirst bytes") +
                     (bitOrder ? ", MSBFirst bits" : ", LSBFirst bits"));
        ximage::Image image;
        image.depth = c.depth;
        image.bitsPerPixel = c.bitsPerPixel;
        image.width = 7;
        image.height = 3;
        image.byteOrder = byteOrder;
        image.bitOrder = bitOrder;
        image.visualClass = c.visualClass;
        image.redMask = c.masks.red;
        image.greenMask = c.masks.green;
        image.blueMask = c.masks.blue;
        if (c.extraBytes)
          image.bytesPerLine = image.width * (c.bitsPerPixel / 8 + c.extraBytes);
        const uint32_t depthMask = c.depth == 32 ? 0xFFFFFFFFu : (1u << c.depth) - 1;
        const std::vector<uint32_t> values = rgbtest::randomPixels(21, c.depth, c.depth * 7 + 1);
        // The bits above the depth are noise a reader must ignore.
        const std::vector<uint32_t> noise = rgbtest::randomPixels(21, c.bitsPerPixel, 99);
        std::vector<Rgb> expected;
        for (size_t k = 0; k < values.size(); ++k) {
          image.pixels.push_back(values[k] | (noise[k] & ~depthMask));
          if (c.visualClass >= 4)
            expected.push_back(rgbtest::linear(values[k], c.masks));
          else if (c.colormap)
            expected.push_back(distinctColour(values[k]));
          else
            expected.push_back(values[k] ? Rgb{0, 0, 0} : Rgb{255, 255, 255});
        }
        if (c.colormap)
          for (uint32_t k = 0; k < (1u << c.depth); ++k)
            image.colormap.push_back(distinctEntry(k));
        else if (c.visualClass == 4 && c.depth == 8)
          for (uint32_t k = 0; k < 8; ++k)  // as X servers write them: ignored
            image.colormap.push_back({k, 0x1234, 0x5678, 0x9ABC});

        const rgbtest::Decoded got = rgbtest::decode(ximage::x11File(image));
        EXPECT_STATUS(got.describe, statusOk);
        EXPECT_EQ(got.problem, "");
        EXPECT_STATUS(got.load, statusOk);
        EXPECT_EQ(got.rows, image.height);
        EXPECT_EQ(got.undescribed, 0u);
        std::string what;
        EXPECT_EQ(rgbtest::firstDifference(got.rgb, expected, &what), -1) << what;
      }
    }
  }
}

// Masks all 0, as the module's own 16- and 24-bit files have them: the split
// X servers give their depths, red at the top, with a note.
TEST(RgbZPixmap, TrueColourWithoutMasksTakesTheServersSplit) {
  struct Case {
    uint32_t depth, bitsPerPixel, visualClass;
    Masks implied;
  };
  const Case cases[] = {
      {16, 16, 5, {0xF800, 0x7E0, 0x1F}},        {15, 16, 4, {0x7C00, 0x3E0, 0x1F}},
      {24, 24, 5, {0xFF0000, 0xFF00, 0xFF}},     {24, 32, 4, {0xFF0000, 0xFF00, 0xFF}},
      {32, 32, 4, {0xFF0000, 0xFF00, 0xFF}},     {12, 16, 4, {0xF00, 0xF0, 0xF}},
      {30, 32, 5, {0x3FF00000, 0xFFC00, 0x3FF}}, {3, 4, 4, {4, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("depth " + std::to_string(c.depth) + " in " + std::to_string(c.bitsPerPixel));
    ximage::Image image;
    image.depth = c.depth;
    image.bitsPerPixel = c.bitsPerPixel;
    image.visualClass = c.visualClass;
    image.width = 5;
    image.height = 2;
    image.pixels = rgbtest::randomPixels(10, c.depth, 5);
    std::vector<Rgb> expected;
    for (uint32_t v : image.pixels)
      expected.push_back(rgbtest::linear(v, c.implied));
    const rgbtest::Decoded got = rgbtest::decode(ximage::x11File(image));
    EXPECT_STATUS(got.load, statusOk) << got.problem;
    EXPECT_EQ(got.notes, uint32_t(xwdPictureNoteNoMasks));
    std::string what;
    EXPECT_EQ(rgbtest::firstDifference(got.rgb, expected, &what), -1) << what;
  }
}

}  // namespace
