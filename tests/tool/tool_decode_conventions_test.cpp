// The host's pixel conventions end to end: an XWD file built from named
// header fields goes through `xwdtool convert` to PNG, and the PNG's pixels
// are the colours the file means.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include "dump_bytes.h"
#include "png_io.h"
#include "tool_runner.h"

namespace {

using testdump::X10Fields;
using testdump::X11Fields;
using tooltest::makeRgb;

struct DecodeCase {
  const char* name;
  std::vector<uint8_t> file;
  xwdtool::RgbImage want;
};

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& part : parts)
    testdump::append(all, part);
  return all;
}

// Entry i of count from colour(i) = 0xRRGGBB; each 16-bit component carries
// the colour in its high byte and noise in its low byte, which must not show.
std::vector<uint8_t> x11Colormap(uint32_t count, const std::function<uint32_t(uint32_t)>& colour) {
  std::vector<uint8_t> bytes;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t c = colour(i);
    testdump::append(bytes, testdump::x11ColorBig(i, uint16_t((c >> 16 & 0xFF) << 8 | 0x5A),
                                                  uint16_t((c >> 8 & 0xFF) << 8 | 0xA5),
                                                  uint16_t((c & 0xFF) << 8 | 0x3C)));
  }
  return bytes;
}

std::vector<uint8_t> x10Colormap(uint32_t count, const std::function<uint32_t(uint32_t)>& colour) {
  std::vector<uint8_t> bytes;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t c = colour(i);
    testdump::append(bytes, testdump::x10ColorBig(uint16_t(i), uint16_t((c >> 16 & 0xFF) << 8 | 1),
                                                  uint16_t((c >> 8 & 0xFF) << 8 | 2),
                                                  uint16_t((c & 0xFF) << 8 | 3)));
  }
  return bytes;
}

uint32_t ramp(uint32_t i) {
  return (i * 16 % 256) << 16 | (255 - i * 16 % 256) << 8 | i;
}
uint32_t wide(uint32_t i) {
  return i << 16 | (255 - i) << 8 | (i ^ 0x55);
}

// One plane row per plane, first plane first: plane j holds bit bitOf(j) of
// each pixel, most significant bit first, padded to 32 bits.
std::vector<uint8_t> planes(const std::vector<uint32_t>& pixels, uint32_t depth,
                            const std::function<uint32_t(uint32_t)>& bitOf) {
  const size_t rowBytes = (pixels.size() + 31) / 32 * 4;
  std::vector<uint8_t> bytes(rowBytes * depth, 0);
  for (uint32_t j = 0; j < depth; ++j)
    for (size_t x = 0; x < pixels.size(); ++x)
      if (pixels[x] >> bitOf(j) & 1)
        bytes[j * rowBytes + x / 8] |= uint8_t(0x80 >> (x % 8));
  return bytes;
}

X11Fields x11(uint32_t format, uint32_t depth, uint32_t width, uint32_t height,
              uint32_t bitsPerPixel, uint32_t bytesPerLine, uint32_t byteOrder, uint32_t bitOrder,
              uint32_t visual, uint32_t ncolors) {
  X11Fields f;
  f.pixmap_format = format;
  f.pixmap_depth = depth;
  f.pixmap_width = f.window_width = width;
  f.pixmap_height = f.window_height = height;
  f.bits_per_pixel = bitsPerPixel;
  f.bytes_per_line = bytesPerLine;
  f.byte_order = byteOrder;
  f.bitmap_bit_order = bitOrder;
  f.bitmap_unit = 8;
  f.bitmap_pad = 32;
  f.visual_class = visual;
  f.ncolors = f.colormap_entries = ncolors;
  return f;
}

X10Fields x10(int32_t format, int32_t planes, int32_t width, int32_t height, int32_t displayType,
              int16_t ncolors) {
  X10Fields f;
  f.pixmap_format = uint32_t(format);
  f.display_planes = planes;
  f.pixmap_width = f.window_width = width;
  f.pixmap_height = f.window_height = height;
  f.display_type = displayType;
  f.window_ncolors = ncolors;
  return f;
}

std::vector<DecodeCase> cases() {
  constexpr uint32_t white = 0xFFFFFF, black = 0;
  const std::vector<uint32_t> eight{0x80, 0x01, 0x5A, 0xFF};
  const std::vector<uint32_t> truecolour{0xFF0000, 0x00FF00, 0x0000FF, 0x123456};
  const std::vector<uint32_t> sixteen{1, 8, 15, 0};
  return {
      // A bitmap is shown with the module's two-level grey palette.
      {"XYBitmap depth 1, MSBFirst bits",
       concat({testdump::x11Header(x11(0, 1, 4, 1, 1, 1, 1, 1, 0, 0)), {0xA0}}),
       makeRgb(4, 1, {white, black, white, black})},
      {"XYBitmap depth 1, LSBFirst bits arrive reversed",
       concat({testdump::x11Header(x11(0, 1, 4, 1, 1, 1, 0, 0, 0, 0)), {0x05}}),
       makeRgb(4, 1, {white, black, white, black})},
      {"ZPixmap depth 1 with a colormap, LSBFirst bits",
       concat({testdump::x11Header(x11(2, 1, 4, 1, 1, 1, 1, 0, 3, 2)),
               x11Colormap(2, [](uint32_t i) { return i ? 0x0000FFu : 0xFF0000u; }),
               {0x06}}),
       makeRgb(4, 1, {0xFF0000, 0x0000FF, 0x0000FF, 0xFF0000})},
      // LSBFirst bytes put the first pixel in the low nibble; the module
      // exchanges them.
      {"ZPixmap 4 bits, LSBFirst bytes, StaticGray",
       concat({testdump::x11Header(x11(2, 4, 4, 1, 4, 2, 0, 1, 0, 0)), {0x21, 0xF0}}),
       makeRgb(4, 1, {0x111111, 0x222222, 0x000000, 0xFFFFFF})},
      {"ZPixmap 4 bits, MSBFirst, colormap",
       concat({testdump::x11Header(x11(2, 4, 4, 1, 4, 2, 1, 1, 3, 16)),
               x11Colormap(16, ramp),
               {0x12, 0x3F}}),
       makeRgb(4, 1, {ramp(1), ramp(2), ramp(3), ramp(15)})},
      // Indices past a short colormap are black.
      {"ZPixmap 8 bits, 4-entry colormap",
       concat({testdump::x11Header(x11(2, 8, 4, 2, 8, 4, 1, 1, 3, 4)),
               x11Colormap(4, wide),
               {0, 1, 2, 3, 3, 2, 1, 200}}),
       makeRgb(4, 2, {wide(0), wide(1), wide(2), wide(3), wide(3), wide(2), wide(1), black})},
      {"ZPixmap 8 bits, StaticGray without colormap",
       concat({testdump::x11Header(x11(2, 8, 4, 1, 8, 4, 0, 0, 0, 0)), {0, 1, 128, 255}}),
       makeRgb(4, 1, {0x000000, 0x010101, 0x808080, 0xFFFFFF})},
      // Depth 15 and 16 as an X server on x86 stores them: little-endian words.
      {"ZPixmap depth 15, 5-5-5 little-endian",
       concat({testdump::x11Header(x11(2, 15, 4, 1, 16, 8, 0, 0, 4, 0)),
               {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0x10, 0x42}}),
       makeRgb(4, 1, {0xFF0000, 0x00FF00, 0x0000FF, 0x848484})},
      {"ZPixmap depth 16, 5-6-5 little-endian",
       concat({testdump::x11Header(x11(2, 16, 4, 1, 16, 8, 0, 0, 4, 0)),
               {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0x10, 0x84}}),
       makeRgb(4, 1, {0xFF0000, 0x00FF00, 0x0000FF, 0x848284})},
      // Five pixels of 3 bytes pad to 16: the row length tells 24 from 32 bits.
      {"ZPixmap depth 24 at 24 bits per pixel",
       concat({testdump::x11Header(x11(2, 24, 5, 1, 24, 16, 0, 0, 4, 0)),
               {0x33, 0x22, 0x11, 0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0x80, 0x80, 0x80, 0}}),
       makeRgb(5, 1, {0x112233, 0xFF0000, 0x00FF00, 0x0000FF, 0x808080})},
      // An X server's dump: 256 colormap entries the pixels do not use, and a
      // fourth byte that is not colour.
      {"ZPixmap depth 24 at 32 bits per pixel, X server colormap",
       concat({testdump::x11Header(x11(2, 24, 3, 1, 32, 12, 0, 0, 4, 256)),
               x11Colormap(256, wide),
               {0x33, 0x22, 0x11, 0xAA, 0, 0, 0xFF, 0xAA, 0xFF, 0, 0, 0xAA}}),
       makeRgb(3, 1, {0x112233, 0xFF0000, 0x0000FF})},
      // Plane layouts: the first plane in the file is the most significant bit.
      {"XYPixmap depth 8 with colormap",
       concat({testdump::x11Header(x11(1, 8, 4, 1, 1, 4, 1, 1, 3, 256)), x11Colormap(256, wide),
               planes(eight, 8, [](uint32_t j) { return 7 - j; })}),
       makeRgb(4, 1, {wide(0x80), wide(0x01), wide(0x5A), wide(0xFF)})},
      {"XYPixmap depth 24 TrueColor",
       concat({testdump::x11Header(x11(1, 24, 4, 1, 1, 4, 1, 1, 4, 0)),
               planes(truecolour, 24, [](uint32_t j) { return 23 - j; })}),
       makeRgb(4, 1, truecolour)},
      {"XYPixmap depth 16",
       concat({testdump::x11Header(x11(1, 16, 4, 1, 1, 4, 1, 1, 4, 0)),
               planes({0xF800, 0x07E0, 0x001F, 0x8410}, 16, [](uint32_t j) { return 15 - j; })}),
       makeRgb(4, 1, {0xFF0000, 0x00FF00, 0x0000FF, 0x848284})},
      // Version 6: depth-bit pixels, most significant bit first.
      {"version 6 ZFormat, 1 plane, grey display",
       concat({testdump::x10Header(x10(1, 1, 4, 1, 1, 0)), {0x90, 0, 0, 0}}),
       makeRgb(4, 1, {white, black, black, white})},
      {"version 6 ZFormat, 8 planes, colormap",
       concat({testdump::x10Header(x10(1, 8, 4, 1, 3, 3)), x10Colormap(3, wide), {2, 1, 0, 2}}),
       makeRgb(4, 1, {wide(2), wide(1), wide(0), wide(2)})},
      {"version 6 ZFormat, 4 planes, colormap",
       concat({testdump::x10Header(x10(1, 4, 4, 1, 3, 16)),
               x10Colormap(16, ramp),
               {0x1F, 0x80, 0, 0}}),
       makeRgb(4, 1, {ramp(1), ramp(15), ramp(8), ramp(0)})},
      // The last plane in a version 6 file is the most significant bit.
      {"version 6 XYFormat, 4 planes, colormap",
       concat({testdump::x10Header(x10(0, 4, 4, 1, 3, 16)), x10Colormap(16, ramp),
               planes(sixteen, 4, [](uint32_t j) { return j; })}),
       makeRgb(4, 1, {ramp(1), ramp(8), ramp(15), ramp(0)})},
  };
}

void PrintTo(const DecodeCase& c, std::ostream* os) {
  *os << c.name;
}

class DecodeConventions : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeConventions, ConvertsToThePixelsTheFileMeans) {
  const DecodeCase& c = GetParam();
  tooltest::ScratchDir dir;
  tooltest::writeFile(dir.path("in.xwd"), c.file);
  const tooltest::ToolRun run =
      tooltest::runTool({"convert", dir.path("in.xwd"), dir.path("out.png")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  xwdtool::RgbImage have;
  ASSERT_EQ(xwdtool::readPng(dir.path("out.png").c_str(), &have, nullptr), statusOk);
  EXPECT_EQ(tooltest::firstDifference(have, c.want), "");
}

std::string caseName(const testing::TestParamInfo<DecodeCase>& info) {
  std::string name;
  for (const char* p = info.param.name; *p; ++p)
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Table, DecodeConventions, testing::ValuesIn(cases()), caseName);

}  // namespace
