// XWD files as an independent image tool writes them (netpbm's pnmtoxwd),
// decoded by xwdtool to the pixels they were made from, or to what their
// header says where it says otherwise. Skipped when pnmtoxwd is missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "case_names.h"
#include "dump_bytes.h"
#include "expect_status.h"
#include "png_io.h"
#include "pnm_io.h"
#include "tool_runner.h"

namespace {

using testsupport::PrintTo;

using tooltest::makeRgb;

// The picture X shows of the file pnmtoxwd made from `source`; null when it
// is the source itself.
using Shown = xwdpicture::RgbImage (*)(const xwdpicture::RgbImage& source,
                                       const std::vector<uint8_t>& file);

struct ToolFile {
  const char* name;
  const char* options;  // for pnmtoxwd
  xwdtool::PnmKind kind;
  xwdpicture::RgbImage image;
  Shown shown = nullptr;
};

// pnmtoxwd -pseudodepth 4 stores a byte a pixel (index in the low nibble)
// but says 4 bits a pixel, and X reads two pixels a byte, high nibble first:
// pixel 2k is the high nibble of byte k, index 0, and pixel 2k + 1 its low
// nibble, the index of source pixel k.
xwdpicture::RgbImage nibblesOfBytes(const xwdpicture::RgbImage& source,
                                    const std::vector<uint8_t>& file) {
  const testdump::X11Fields fields = testdump::x11Fields(file);
  EXPECT_EQ(fields.bits_per_pixel, 4u);
  EXPECT_EQ(fields.bytes_per_line, source.width) << "a byte a pixel";
  const uint32_t entry0 = fields.header_size;
  EXPECT_EQ(testdump::getBig(file, entry0, 4), 0u) << "the first entry describes index 0";
  const uint8_t index0[3] = {file.at(entry0 + 4), file.at(entry0 + 6), file.at(entry0 + 8)};
  xwdpicture::RgbImage shown = source;
  for (uint32_t y = 0; y < source.height; ++y)
    for (uint32_t x = 0; x < source.width; ++x) {
      const uint8_t* from = x % 2 ? &source.rgb[(size_t(y) * source.width + x / 2) * 3] : index0;
      std::copy(from, from + 3, &shown.rgb[(size_t(y) * source.width + x) * 3]);
    }
  return shown;
}

// 37 pixels wide, so rows end inside a byte and inside a 32-bit unit.
xwdpicture::RgbImage pattern(const std::vector<uint32_t>& colours) {
  std::vector<uint32_t> pixels;
  for (uint32_t i = 0; i < 37 * 5; ++i)
    pixels.push_back(colours[(i * 5 + i / 37) % colours.size()]);
  return makeRgb(37, 5, pixels);
}

class ImageToolFiles : public testing::TestWithParam<ToolFile> {};

TEST_P(ImageToolFiles, DecodeToTheirSource) {
  if (std::system("command -v pnmtoxwd >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "pnmtoxwd missing";
  const ToolFile& c = GetParam();
  tooltest::ScratchDir dir;
  std::FILE* file = std::fopen(dir.path("in.pnm").c_str(), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_STATUS(xwdtool::writePnm(file, c.image, c.kind), statusOk);
  std::fclose(file);
  ASSERT_EQ(std::system(("pnmtoxwd " + std::string(c.options) + " " + dir.path("in.pnm") + " > " +
                         dir.path("in.xwd") + " 2>/dev/null")
                            .c_str()),
            0);
  const auto run = tooltest::runTool({"convert", dir.path("in.xwd"), dir.path("out.png")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  xwdpicture::RgbImage have;
  ASSERT_STATUS(xwdtool::readPng(dir.path("out.png").c_str(), &have, nullptr), statusOk);
  const xwdpicture::RgbImage want =
      c.shown ? c.shown(c.image, tooltest::readFile(dir.path("in.xwd"))) : c.image;
  EXPECT_EQ(tooltest::firstDifference(have, want), "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ImageToolFiles,
    testing::Values(
        ToolFile{"bitmap_1_bit", "", xwdtool::PnmKind::pbm, pattern({0x000000, 0xFFFFFF})},
        ToolFile{"grey_8_bits", "", xwdtool::PnmKind::pgm,
                 pattern({0x000000, 0x404040, 0x9A9A9A, 0xFFFFFF})},
        ToolFile{"palette_8_bits", "", xwdtool::PnmKind::ppm,
                 pattern({0xFF0000, 0x00FF00, 0x0000FF, 0x804020, 0xFFFFFF, 0x000000})},
        ToolFile{"palette_depth_4", "-pseudodepth 4", xwdtool::PnmKind::ppm,
                 pattern({0xFF0000, 0x00FF00, 0x0000FF, 0x804020, 0xFFFFFF}), nibblesOfBytes}),
    testsupport::CaseName());

}  // namespace
