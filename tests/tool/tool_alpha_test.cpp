// Alpha composited onto black by one formula, round(c x a / 255), whether the
// pixel comes from a PNG (read by libpng as straight 8-bit samples) or a PAM;
// the same pixels through the built tool, with the warning they owe.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "expect_status.h"
#include "pnm_io.h"
#include "tool_fixtures.h"
#include "tool_runner.h"

namespace {

// Red, green, blue, alpha; and what composited onto black makes of them.
const std::vector<uint8_t> rgba = {200, 100, 50, 128, 255, 255, 255, 0,
                                   10,  20,  30, 255, 0,   255, 0,   64};
const xwdpicture::RgbImage onBlack =
    tooltest::makeRgb(4, 1, {0x643219, 0x000000, 0x0A141E, 0x004000});

bool writeRgbaPng(const std::string& path) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = 4;
  png.height = 1;
  png.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&png, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

std::vector<uint8_t> rgbaPam() {
  std::vector<uint8_t> bytes =
      tooltest::bytesOf("P7\nWIDTH 4\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n");
  bytes.insert(bytes.end(), rgba.begin(), rgba.end());
  return bytes;
}

TEST(ToolAlpha, PngAndPamAreCompositedOntoBlackAlike) {
  tooltest::ScratchDir dir;
  ASSERT_TRUE(writeRgbaPng(dir.path("in.png")));
  tooltest::writeFile(dir.path("in.pam"), rgbaPam());
  for (const char* in : {"in.png", "in.pam"}) {
    const auto run = tooltest::runTool({"convert", dir.path(in), dir.path("out.ppm")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "xwdtool: warning: " + dir.path(in) +
                           ": 3 pixels partly or wholly transparent: composited onto black\n");
    xwdpicture::RgbImage have;
    ASSERT_STATUS(xwdtool::readPnm(dir.path("out.ppm").c_str(), &have, nullptr), statusOk);
    EXPECT_EQ(tooltest::firstDifference(have, onBlack), "") << in;
  }
}

// An opaque alpha channel loses nothing: no warning.
TEST(ToolAlpha, OpaquePixelsOweNoWarning) {
  tooltest::ScratchDir dir;
  tooltest::writeFile(dir.path("in.pam"),
                      tooltest::bytesOf("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 2\nMAXVAL 255\nENDHDR\n"
                                        "\x80\xFF"));
  const auto run = tooltest::runTool({"convert", dir.path("in.pam"), dir.path("out.ppm")});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
}

// One pixel's count is singular.
TEST(ToolAlpha, OneTransparentPixelIsCountedInTheSingular) {
  tooltest::ScratchDir dir;
  tooltest::writeFile(dir.path("in.pam"),
                      tooltest::bytesOf("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 2\nMAXVAL 255\nENDHDR\n"
                                        "\x80\xFF\x80\x10"));
  const auto run = tooltest::runTool({"convert", dir.path("in.pam"), dir.path("out.ppm")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "xwdtool: warning: " + dir.path("in.pam") +
                         ": 1 pixel partly or wholly transparent: composited onto black\n");
}

}  // namespace
