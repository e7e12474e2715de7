// The true-colour files `xwdtool convert --bits N` writes, byte for byte:
// rows as the header's MSBFirst byte order says, under TrueColor masks that
// name where each channel is.
#include <gtest/gtest.h>

#include <cstdio>

#include "case_names.h"
#include "dump_bytes.h"
#include "expect_bytes.h"
#include "expect_status.h"
#include "png_io.h"
#include "tool_runner.h"

namespace {

using testsupport::PrintTo;

struct SavedCase {
  int bits;
  std::vector<uint8_t> row;
  std::vector<uint32_t> masks;  // red, green, blue as the header states them
  uint32_t bitsPerRgb;
  const char* loss = "";  // the warning for colours the depth does not hold
};

std::string caseName(const SavedCase& c) {
  return std::to_string(c.bits) + " bits";
}

class SavedRows : public testing::TestWithParam<SavedCase> {};

// Two pixels, (255, 0, 8) and (18, 52, 86), in a row padded to 16 bits.
TEST_P(SavedRows, AreMostSignificantByteFirst) {
  const SavedCase& c = GetParam();
  tooltest::ScratchDir dir;
  std::FILE* png = std::fopen(dir.path("in.png").c_str(), "wb");
  ASSERT_NE(png, nullptr);
  ASSERT_STATUS(xwdtool::writePng(png, tooltest::makeRgb(2, 1, {0xFF0008, 0x123456}), nullptr),
                statusOk);
  std::fclose(png);
  const std::string out = dir.path("out.xwd");
  const auto run =
      tooltest::runTool({"convert", "--bits", std::to_string(c.bits), dir.path("in.png"), out});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string lost = *c.loss ? "xwdtool: warning: " + out + ": " + c.loss + "\n" : "";
  EXPECT_EQ(run.err, lost);

  const std::vector<uint8_t> file = tooltest::readFile(out);
  ASSERT_GE(file.size(), 100u);
  const testdump::X11Fields fields = testdump::x11Fields(file);
  EXPECT_EQ(fields.byte_order, 1u) << "MSBFirst";
  EXPECT_EQ(fields.bits_per_pixel, uint32_t(c.bits));
  EXPECT_EQ(fields.bytes_per_line, uint32_t(c.row.size()));
  EXPECT_EQ(fields.visual_class, 4u) << "TrueColor";
  EXPECT_EQ((std::vector<uint32_t>{fields.red_mask, fields.green_mask, fields.blue_mask}), c.masks);
  EXPECT_EQ(fields.bits_per_rgb, c.bitsPerRgb);
  const size_t rows = size_t(fields.header_size) + 12 * size_t(fields.ncolors);
  ASSERT_EQ(file.size(), rows + c.row.size());
  EXPECT_BYTES(std::vector<uint8_t>(file.begin() + long(rows), file.end()), c.row);
}

INSTANTIATE_TEST_SUITE_P(
    TrueColourDepths, SavedRows,
    testing::Values(
        // 5-6-5 to the nearest level: 0xF801 (31, 0, 1) and 0x11AA (2, 13, 10),
        // which 18, 52 and 86 are not.
        SavedCase{16,
                  {0xF8, 0x01, 0x11, 0xAA},
                  {0xF800, 0x07E0, 0x001F},
                  6,
                  "colours rounded to the 5-6-5 levels of 16 bits a pixel"},
        SavedCase{24, {0xFF, 0x00, 0x08, 0x12, 0x34, 0x56}, {0xFF0000, 0xFF00, 0xFF}, 8},
        SavedCase{
            32, {0x00, 0xFF, 0x00, 0x08, 0x00, 0x12, 0x34, 0x56}, {0xFF0000, 0xFF00, 0xFF}, 8}),
    testsupport::CaseName());

}  // namespace
