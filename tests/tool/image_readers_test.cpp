// The tool's PNG and Netpbm readers: every variant comes out as the same
// 8-bit RGB.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

#include "case_names.h"
#include "expect_status.h"
#include "png_io.h"
#include "pnm_io.h"
#include "tool_runner.h"

namespace {

using testsupport::PrintTo;

using namespace std::string_literals;
using tooltest::makeRgb;

struct PnmCase {
  const char* name;
  std::string bytes;
  xwdpicture::RgbImage want;
};

const xwdpicture::RgbImage greys = makeRgb(3, 1, {0x000000, 0x808080, 0xFFFFFF});
const xwdpicture::RgbImage colours = makeRgb(2, 1, {0xFF8000, 0x0040FF});
const xwdpicture::RgbImage bits = makeRgb(3, 2, {0, 0xFFFFFF, 0, 0xFFFFFF, 0xFFFFFF, 0});

class PnmRead : public testing::TestWithParam<PnmCase> {};

TEST_P(PnmRead, GivesEightBitRgb) {
  const PnmCase& c = GetParam();
  tooltest::ScratchDir dir;
  tooltest::writeFile(dir.path("in"), std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()));
  xwdpicture::RgbImage have;
  std::string detail;
  ASSERT_STATUS(xwdtool::readPnm(dir.path("in").c_str(), &have, &detail), statusOk) << detail;
  EXPECT_EQ(tooltest::firstDifference(have, c.want), "");
}

// The s suffix keeps NUL bytes inside the raster; a plain literal would end at the first one.
// Samples are rescaled to 255 with rounding: 5 of 10 is 127.5 and becomes 0x80, and 0x8080 of
// 65535 is exactly 0x80.
INSTANTIATE_TEST_SUITE_P(
    Table, PnmRead,
    testing::Values(
        PnmCase{"P1_digits_without_spaces", "P1\n# comment\n3 2\n101\n001", bits},
        PnmCase{"P4_packed_rows", "P4 3 2\n\xA0\x20"s, bits},
        PnmCase{"P2_maximum_10", "P2 3 1 10\n0 5 10\n", makeRgb(3, 1, {0, 0x808080, 0xFFFFFF})},
        PnmCase{"P5_one_byte", "P5 3 1 255\n\x00\x80\xFF"s, greys},
        PnmCase{"P5_two_bytes", "P5\n3 1\n65535\n\x00\x00\x80\x80\xFF\xFF"s, greys},
        PnmCase{"P3", "P3 2 1 255 255 128 0 0 64 255", colours},
        PnmCase{"P6_comment_after_maximum", "P6 2 1 255#x\n\xFF\x80\x00\x00\x40\xFF"s, colours},
        PnmCase{"P7_RGB",
                "P7\nWIDTH 2\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n"
                "\xFF\x80\x00\x00\x40\xFF"s,
                colours},
        PnmCase{"P7_GRAYSCALE",
                "P7\nWIDTH 3\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nTUPLTYPE GRAYSCALE\n"
                "ENDHDR\n\x00\x80\xFF"s,
                greys},
        // Alpha is composited onto black.
        PnmCase{"P7_RGB_ALPHA",
                "P7\nWIDTH 2\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\n"
                "ENDHDR\n\xFF\x80\x00\xFF\x00\x40\xFF\x00"s,
                makeRgb(2, 1, {0xFF8000, 0x000000})}),
    testsupport::CaseName());

// PNGs of other colour types, written here through libpng itself.
TEST(PngRead, ExpandsGreyPaletteAndAlphaToRgb) {
  tooltest::ScratchDir dir;
  const struct {
    uint32_t format;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> colormap;
    xwdpicture::RgbImage want;
  } cases[] = {
      {PNG_FORMAT_GRAY, {0x00, 0x80, 0xFF}, {}, greys},
      {PNG_FORMAT_RGBA,
       {0xFF, 0x80, 0x00, 0xFF, 0x00, 0x40, 0xFF, 0x00},
       {},
       makeRgb(2, 1, {0xFF8000, 0x000000})},
      {PNG_FORMAT_RGB_COLORMAP,
       {1, 0, 1},
       {0xFF, 0x80, 0x00, 0x00, 0x40, 0xFF},
       makeRgb(3, 1, {0x0040FF, 0xFF8000, 0x0040FF})},
  };
  for (const auto& c : cases) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = c.want.width;
    png.height = c.want.height;
    png.format = c.format;
    png.colormap_entries = uint32_t(c.colormap.size() / 3);
    const std::string path = dir.path("in.png");
    ASSERT_TRUE(png_image_write_to_file(&png, path.c_str(), 0, c.pixels.data(), 0,
                                        c.colormap.empty() ? nullptr : c.colormap.data()));
    xwdpicture::RgbImage have;
    ASSERT_STATUS(xwdtool::readPng(path.c_str(), &have, nullptr), statusOk);
    EXPECT_EQ(tooltest::firstDifference(have, c.want), "") << c.format;
  }
}

}  // namespace
