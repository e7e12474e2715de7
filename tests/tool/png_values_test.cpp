// XWD files of one byte a pixel go to PNG as their values and each value's
// colour: the file written must be, byte for byte, the one the RGB decode
// gives, with the same report, for every visual class and colormap shape.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "case_names.h"
#include "dump_bytes.h"
#include "expect_bytes.h"
#include "expect_status.h"
#include "module_under_test.h"
#include "png_io.h"
#include "tool_runner.h"
#include "xwd_read.h"

namespace {

using testsupport::PrintTo;

struct ValueCase {
  const char* name;
  testdump::X11Fields fields;
  std::vector<std::vector<uint8_t>> colormap;        // file entries
  std::function<uint8_t(uint32_t, uint32_t)> pixel;  // value at (x, y)
};

std::vector<uint8_t> dumpFile(const ValueCase& c) {
  testdump::X11Fields f = c.fields;
  f.ncolors = f.colormap_entries = uint32_t(c.colormap.size());
  const bool planes = f.pixmap_format == 1;
  f.bytes_per_line = planes ? (f.pixmap_width + 7) / 8 : f.pixmap_width;
  f.window_width = f.pixmap_width;
  f.window_height = f.pixmap_height;
  std::vector<uint8_t> bytes = testdump::x11Header(f);
  for (const std::vector<uint8_t>& entry : c.colormap)
    testdump::append(bytes, entry);
  if (!planes) {
    for (uint32_t y = 0; y < f.pixmap_height; ++y)
      for (uint32_t x = 0; x < f.pixmap_width; ++x)
        bytes.push_back(c.pixel(x, y));
    return bytes;
  }
  // XYPixmap: the most significant plane first, leftmost pixel in the high bit.
  for (int plane = int(f.pixmap_depth) - 1; plane >= 0; --plane)
    for (uint32_t y = 0; y < f.pixmap_height; ++y)
      for (uint32_t x = 0; x < f.pixmap_width; x += 8) {
        uint8_t byte = 0;
        for (uint32_t b = 0; b < 8; ++b)
          byte = uint8_t(byte << 1 | (c.pixel(x + b, y) >> plane & 1));
        bytes.push_back(byte);
      }
  return bytes;
}

testdump::X11Fields shape(uint32_t width, uint32_t height, uint32_t visual) {
  testdump::X11Fields f{.pixmap_width = width, .pixmap_height = height, .visual_class = visual};
  return f;
}

// A colormap of count entries, entry k coloured by colour(k).
std::vector<std::vector<uint8_t>> colormap(uint32_t count,
                                           const std::function<uint32_t(uint32_t)>& colour) {
  std::vector<std::vector<uint8_t>> entries;
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t c = colour(k);
    entries.push_back(testdump::x11ColorBig(k, uint16_t((c >> 16 & 0xFF) * 257),
                                            uint16_t((c >> 8 & 0xFF) * 257),
                                            uint16_t((c & 0xFF) * 257)));
  }
  return entries;
}

std::string writeBoth(const std::string& path, const std::string& out, bool values,
                      xwdtool::XwdDecodeReport* report, Status* decoded) {
  std::FILE* file = std::fopen(out.c_str(), "wb");
  if (file == nullptr)
    return "cannot create " + out;
  xwdtool::PngDeflateOptions options;
  options.bandBytes = 700;  // several bands even for small images
  Status status = statusOk;
  if (values) {
    xwdtool::XwdValueImage image;
    status = *decoded =
        xwdtool::decodeXwdValues(testmodule::module(), path.c_str(), &image, report);
    if (status == statusOk)
      status = xwdtool::writePngValues(file, image, nullptr, options);
  } else {
    xwdpicture::RgbImage image;
    status = *decoded =
        xwdtool::decodeXwd(testmodule::module(), path.c_str(), &image, nullptr, report);
    if (status == statusOk)
      status = xwdtool::writePng(file, image, nullptr, options);
  }
  std::fclose(file);
  return status == statusOk ? "" : testsupport::statusText(status);
}

class PngValues : public testing::TestWithParam<ValueCase> {};

TEST_P(PngValues, WriteTheFileTheRgbDecodeWrites) {
  tooltest::ScratchDir dir;
  const std::string path = dir.path("in.xwd");
  tooltest::writeFile(path, dumpFile(GetParam()));
  xwdtool::XwdDecodeReport fromRgb, fromValues;
  Status rgbStatus = 0, valueStatus = 0;
  ASSERT_EQ(writeBoth(path, dir.path("rgb.png"), false, &fromRgb, &rgbStatus), "");
  ASSERT_EQ(writeBoth(path, dir.path("values.png"), true, &fromValues, &valueStatus), "");
  EXPECT_BYTES(tooltest::readFile(dir.path("values.png")), tooltest::readFile(dir.path("rgb.png")));
  EXPECT_EQ(fromValues.undescribedPixels, fromRgb.undescribedPixels);
  EXPECT_EQ(fromValues.notes, fromRgb.notes);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PngValues,
    testing::Values(
        // Every value of a full colormap, wider than 256.
        ValueCase{"pseudocolor_256_entries", shape(300, 9, 3),
                  colormap(256, [](uint32_t k) { return k * 0x010307 & 0xFFFFFF; }),
                  [](uint32_t x, uint32_t y) { return uint8_t(x + 7 * y); }},
        // Two entries of one colour, and values past the colormap (black).
        ValueCase{
            "pseudocolor_duplicates_and_undescribed", shape(40, 12, 3),
            colormap(16, [](uint32_t k) { return k == 9 ? 0x3050F0 : k * 0x0F0A05 + 0x3050F0; }),
            [](uint32_t x, uint32_t y) { return uint8_t((x * 3 + y) % 24); }},
        // Three colours, narrower than 256: a 2-bit palette.
        ValueCase{"pseudocolor_three_colours", shape(13, 7, 3),
                  colormap(3, [](uint32_t k) { return 0x102030u << k; }),
                  [](uint32_t x, uint32_t y) { return uint8_t((x / 4 + y) % 3); }},
        ValueCase{"grayscale_colormap", shape(64, 10, 1),
                  colormap(256, [](uint32_t k) { return k * 0x010101; }),
                  [](uint32_t x, uint32_t y) { return uint8_t(x * 4 + y); }},
        ValueCase{"staticgray_without_colormap",
                  shape(70, 5, 0),
                  {},
                  [](uint32_t x, uint32_t y) { return uint8_t(x * 3 + y * 11); }},
        ValueCase{"pseudocolor_without_colormap",
                  shape(70, 5, 3),
                  {},
                  [](uint32_t x, uint32_t) { return uint8_t(x); }},
        // Eight planes merged into rows of exactly the width.
        ValueCase{"xypixmap_8_planes",
                  [] {
                    testdump::X11Fields f = shape(64, 6, 3);
                    f.pixmap_format = 1;
                    f.bits_per_pixel = 1;
                    return f;
                  }(),
                  colormap(256, [](uint32_t k) { return (k * 0x030507 + 0x102030) & 0xFFFFFF; }),
                  [](uint32_t x, uint32_t y) { return uint8_t(x * 5 + y * 40); }},
        // 3-3-2 TrueColor: colours from the masks.
        ValueCase{"truecolor_332",
                  [] {
                    testdump::X11Fields f = shape(256, 3, 4);
                    f.red_mask = 0xE0;
                    f.green_mask = 0x1C;
                    f.blue_mask = 0x03;
                    return f;
                  }(),
                  {},
                  [](uint32_t x, uint32_t y) { return uint8_t(x ^ y); }}),
    testsupport::CaseName());

// Files of other shapes go the RGB way: the values decode refuses them.
TEST(PngValuesRefusal, OtherDepthsAndCutFilesAreLeftToTheRgbDecode) {
  tooltest::ScratchDir dir;
  xwdtool::XwdValueImage image;
  ValueCase wide{"", shape(8, 2, 4), {}, [](uint32_t x, uint32_t) { return uint8_t(x); }};
  wide.fields.bits_per_pixel = 16;
  wide.fields.pixmap_depth = 16;
  std::vector<uint8_t> bytes = dumpFile(wide);
  bytes.resize(bytes.size() + 16);  // 16-bit rows are twice as long
  tooltest::writeFile(dir.path("wide.xwd"), bytes);
  EXPECT_STATUS(
      xwdtool::decodeXwdValues(testmodule::module(), dir.path("wide.xwd").c_str(), &image, nullptr),
      statusFormatUnsupported);

  // Rows as long as the width, but of 4-bit pixels: two a byte.
  ValueCase nibbles{"", shape(16, 2, 3), colormap(16, [](uint32_t k) { return k * 0x111111; }),
                    [](uint32_t x, uint32_t) { return uint8_t(x * 17); }};
  nibbles.fields.bits_per_pixel = 4;
  nibbles.fields.pixmap_depth = 4;
  tooltest::writeFile(dir.path("nibbles.xwd"), dumpFile(nibbles));
  EXPECT_STATUS(xwdtool::decodeXwdValues(testmodule::module(), dir.path("nibbles.xwd").c_str(),
                                         &image, nullptr),
                statusFormatUnsupported);

  ValueCase cut{"", shape(30, 20, 3), colormap(4, [](uint32_t k) { return k * 0x404040; }),
                [](uint32_t x, uint32_t) { return uint8_t(x % 4); }};
  bytes = dumpFile(cut);
  bytes.resize(bytes.size() - 45);  // a row and a half short
  tooltest::writeFile(dir.path("cut.xwd"), bytes);
  EXPECT_STATUS_NE(
      xwdtool::decodeXwdValues(testmodule::module(), dir.path("cut.xwd").c_str(), &image, nullptr),
      statusOk);
  EXPECT_TRUE(image.values.empty());
}

}  // namespace
