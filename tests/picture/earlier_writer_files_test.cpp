// Files in the layout the module's writers used before they named no window
// and described their pixels: header_size 100 with no window name, colormap
// entries little-endian with pixel k + 1 and each component v x 256, and
// DirectColor without masks at 16 and 24 bits. They keep reading as the
// pictures they were written from, beside the same pictures in today's layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dump_bytes.h"
#include "expect_status.h"
#include "rgb_decode_support.h"

namespace {

using rgbtest::Rgb;

constexpr uint32_t width = 5, height = 2;

// Colours with full and empty components, so that v x 256 against v x 257
// and a pixel one off would show.
const Rgb palette[] = {{0, 0, 0},   {255, 255, 255},    {255, 0, 0},   {0, 255, 0},
                       {0, 0, 255}, {0x12, 0x34, 0x56}, {200, 100, 1}, {1, 2, 254}};

std::vector<uint8_t> header7(uint32_t bits, uint32_t visualClass, uint32_t rowBytes,
                             uint32_t colors, rgbtest::Masks masks, uint32_t bitsPerRgb,
                             bool earlier) {
  testdump::X11Fields f;
  f.header_size = earlier ? 100 : 101;  // today's ends with an empty name's NUL
  f.pixmap_depth = f.bits_per_pixel = bits;
  f.pixmap_width = f.window_width = width;
  f.pixmap_height = f.window_height = height;
  f.bytes_per_line = rowBytes;
  f.visual_class = visualClass;
  f.red_mask = masks.red;
  f.green_mask = masks.green;
  f.blue_mask = masks.blue;
  f.bits_per_rgb = bitsPerRgb;
  f.colormap_entries = f.ncolors = colors;
  return testdump::x11Header(f);
}

// Entry k of `count`, from palette[k % 8], as each layout stores it.
std::vector<uint8_t> colormap(uint32_t count, uint32_t pixelBytes, bool earlier) {
  std::vector<uint8_t> bytes;
  const uint32_t size = pixelBytes + 6 + (pixelBytes == 4 ? 2 : 0);
  for (uint32_t k = 0; k < count; ++k) {
    const Rgb c = palette[k % 8];
    const uint32_t at = uint32_t(bytes.size());
    bytes.resize(at + size, 0);
    const uint8_t components[3] = {c.red, c.green, c.blue};
    if (earlier) {
      testdump::putLittle(bytes, at, pixelBytes, k + 1);
      for (uint32_t i = 0; i < 3; ++i)
        testdump::putLittle(bytes, at + pixelBytes + 2 * i, 2, components[i]);
    } else {
      testdump::putBig(bytes, at, pixelBytes, k);
      for (uint32_t i = 0; i < 3; ++i)
        testdump::putBig(bytes, at + pixelBytes + 2 * i, 2, components[i] * 257u);
    }
    if (pixelBytes == 4)
      bytes[at + 10] = 7;
  }
  return bytes;
}

// Indices packed most significant bits first into rows of rowBytes.
std::vector<uint8_t> indexRows(const std::vector<uint32_t>& indices, uint32_t bits,
                               uint32_t rowBytes) {
  std::vector<uint8_t> rows(size_t(rowBytes) * height, 0);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t bit = x * bits;
      rows[y * rowBytes + bit / 8] |= uint8_t(indices[y * width + x] << (8 - bits - bit % 8));
    }
  return rows;
}

struct PaletteCase {
  const char* name;
  int version;
  uint32_t bits;
};

TEST(EarlierWriterFiles, PaletteDepthsReadAsTheirPictureInBothLayouts) {
  const PaletteCase cases[] = {{"v7 1 bit", 7, 1}, {"v7 4 bits", 7, 4}, {"v7 8 bits", 7, 8},
                               {"v6 1 bit", 6, 1}, {"v6 4 bits", 6, 4}, {"v6 8 bits", 6, 8}};
  for (const PaletteCase& c : cases) {
    const uint32_t count = 1u << c.bits;
    std::vector<uint32_t> indices;
    std::vector<Rgb> expected;
    for (uint32_t i = 0; i < width * height; ++i) {
      // Index 0, the last index and the colours in between.
      const uint32_t index = i == 0 ? count - 1 : (i * 3) % count;
      indices.push_back(index);
      expected.push_back(palette[index % 8]);
    }
    for (bool earlier : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (earlier ? ", earlier layout" : ", today's layout"));
      std::vector<uint8_t> file;
      uint32_t rowBytes = 0;
      if (c.version == 7) {
        rowBytes = (width * c.bits + 7) / 8;  // bitmap_pad 8 for a width of 5
        file = header7(c.bits, c.bits == 1 ? 1 : 3, rowBytes, count, {0, 0, 0}, 0, earlier);
        testdump::append(file, colormap(count, 4, earlier));
      } else {
        rowBytes = (width * c.bits + 31) / 32 * 4;
        testdump::X10Fields f;
        f.display_type = c.bits == 1 ? 1 : 3;
        f.display_planes = int32_t(c.bits);
        f.pixmap_width = f.window_width = width;
        f.pixmap_height = f.window_height = height;
        f.window_ncolors = int16_t(count);
        file = testdump::x10Header(f);
        testdump::append(file, colormap(count, 2, earlier));
      }
      testdump::append(file, indexRows(indices, c.bits, rowBytes));
      const rgbtest::Decoded d = rgbtest::decode(file);
      ASSERT_STATUS(d.describe, statusOk);
      ASSERT_STATUS(d.load, statusOk) << d.problem;
      EXPECT_EQ(d.undescribed, 0u);
      std::string what;
      EXPECT_EQ(rgbtest::firstDifference(d.rgb, expected, &what), -1) << what;
    }
  }
}

// 16 and 24 bits were DirectColor without masks, which the library splits as
// X servers do (5-6-5, 8-8-8); today's files say TrueColor with those masks.
TEST(EarlierWriterFiles, TrueColourDepthsReadAsTheirPictureInBothLayouts) {
  const uint32_t pixels16[width * height] = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000,
                                             0x8410, 0x1234, 0xFEDC, 0x0841, 0x7BEF};
  const rgbtest::Masks rgb565{0xF800, 0x07E0, 0x001F}, rgb888{0xFF0000, 0xFF00, 0xFF};
  for (uint32_t bits : {16u, 24u, 32u}) {
    const uint32_t bytes = bits / 8, rowBytes = bits == 24 ? 15 : width * bytes;
    std::vector<uint8_t> rows(size_t(rowBytes) * height, 0);
    std::vector<Rgb> expected;
    for (uint32_t i = 0; i < width * height; ++i) {
      const uint32_t pixel = bits == 16 ? pixels16[i] : (i * 0x1F2E3Du) & 0xFFFFFF;
      const uint32_t at = (i / width) * rowBytes + (i % width) * bytes;
      testdump::putBig(rows, at, bytes, pixel);
      expected.push_back(rgbtest::linear(pixel, bits == 16 ? rgb565 : rgb888));
    }
    for (bool earlier : {true, false}) {
      SCOPED_TRACE(std::to_string(bits) + (earlier ? " bits, earlier layout" : " bits, today's"));
      const bool masked = !earlier || bits == 32;
      const rgbtest::Masks masks = !masked ? rgbtest::Masks{0, 0, 0} : bits == 16 ? rgb565 : rgb888;
      std::vector<uint8_t> file = header7(bits, earlier ? 5 : 4, rowBytes, 0, masks,
                                          !masked      ? 0
                                          : bits == 16 ? 6
                                                       : 8,
                                          earlier);
      testdump::append(file, rows);
      const rgbtest::Decoded d = rgbtest::decode(file);
      ASSERT_STATUS(d.describe, statusOk);
      ASSERT_STATUS(d.load, statusOk) << d.problem;
      EXPECT_EQ(d.notes != 0, !masked) << "the note on missing masks";
      std::string what;
      EXPECT_EQ(rgbtest::firstDifference(d.rgb, expected, &what), -1) << what;
    }
  }
}

}  // namespace
