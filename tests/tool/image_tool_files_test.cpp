// XWD files as an independent image tool writes them (netpbm's pnmtoxwd),
// decoded by xwdtool to the pixels they were made from. Skipped when
// pnmtoxwd is missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "png_io.h"
#include "pnm_io.h"
#include "tool_runner.h"

namespace {

using tooltest::makeRgb;

struct ToolFile {
  const char* name;
  const char* options;  // for pnmtoxwd
  xwdtool::PnmKind kind;
  xwdtool::RgbImage image;
};

void PrintTo(const ToolFile& c, std::ostream* os) {
  *os << c.name;
}

// 37 pixels wide, so rows end inside a byte and inside a 32-bit unit.
xwdtool::RgbImage pattern(const std::vector<uint32_t>& colours) {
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
  ASSERT_EQ(xwdtool::writePnm(file, c.image, c.kind), statusOk);
  std::fclose(file);
  ASSERT_EQ(std::system(("pnmtoxwd " + std::string(c.options) + " " + dir.path("in.pnm") + " > " +
                         dir.path("in.xwd") + " 2>/dev/null")
                            .c_str()),
            0);
  const auto run = tooltest::runTool({"convert", dir.path("in.xwd"), dir.path("out.png")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  xwdtool::RgbImage have;
  ASSERT_EQ(xwdtool::readPng(dir.path("out.png").c_str(), &have, nullptr), statusOk);
  EXPECT_EQ(tooltest::firstDifference(have, c.image), "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ImageToolFiles,
    testing::Values(ToolFile{"bitmap_1_bit", "", xwdtool::PnmKind::pbm,
                             pattern({0x000000, 0xFFFFFF})},
                    ToolFile{"grey_8_bits", "", xwdtool::PnmKind::pgm,
                             pattern({0x000000, 0x404040, 0x9A9A9A, 0xFFFFFF})},
                    ToolFile{"palette_8_bits", "", xwdtool::PnmKind::ppm,
                             pattern({0xFF0000, 0x00FF00, 0x0000FF, 0x804020, 0xFFFFFF, 0x000000})},
                    // Depth 4 stored one pixel a byte: the row length tells.
                    ToolFile{"palette_depth_4", "-pseudodepth 4", xwdtool::PnmKind::ppm,
                             pattern({0xFF0000, 0x00FF00, 0x0000FF, 0x804020, 0xFFFFFF})}),
    [](const testing::TestParamInfo<ToolFile>& param) { return std::string(param.param.name); });

}  // namespace
