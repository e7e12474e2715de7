// XWD to PPM and PAM is written a row at a time as the rows are decoded: the
// file must be, byte for byte, the one the whole-image decode writes, and a
// file that fails part way must leave no output.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "case_names.h"
#include "dump_bytes.h"
#include "expect_bytes.h"
#include "expect_status.h"
#include "module_under_test.h"
#include "pnm_io.h"
#include "tool_runner.h"
#include "xwd_decode.h"

namespace {

using testsupport::PrintTo;

// Builds XWD dumps in memory, has the built tool convert them to PPM and PAM, and compares the
// results with what decodeXwd and writePnm give in this process. Each table row names a dump and
// holds a function that builds it, so the bytes are made when the test runs. zpixmap lays out
// header, colormap and rows in that order, and the parameterised test and both failure tests start
// from it. The failure tests stop the output or the input part way and then look through the
// folder for leftovers.
struct StreamCase {
  const char* name;
  std::function<std::vector<uint8_t>()> file;
};

// A version 7 ZPixmap of the given shape; pixel bytes from (x, y, byte).
std::vector<uint8_t> zpixmap(uint32_t width, uint32_t height, uint32_t bits, uint32_t visual,
                             uint32_t byteOrder, std::vector<std::vector<uint8_t>> colormap,
                             const std::function<uint8_t(uint32_t, uint32_t, uint32_t)>& byte) {
  // A 32-bit pixel is declared as depth 24, since the masks below cover 24 bits. Rows are rounded
  // up to whole 32-bit units: 21 pixels of 24 bits are 504 bits, so 16 units or 64 bytes, one more
  // than the 63 the pixels need.
  testdump::X11Fields f{.pixmap_depth = bits == 32 ? 24 : bits,
                        .pixmap_width = width,
                        .pixmap_height = height,
                        .byte_order = byteOrder,
                        .bitmap_unit = 32,
                        .bitmap_pad = 32,
                        .bits_per_pixel = bits,
                        .bytes_per_line = (width * bits + 31) / 32 * 4,
                        .visual_class = visual,
                        .window_width = width,
                        .window_height = height};
  if (visual == 4 && bits >= 24) {
    f.red_mask = 0xFF0000;
    f.green_mask = 0xFF00;
    f.blue_mask = 0xFF;
  }
  // Both counts must match the entries appended below, since a reader finds the first row by
  // skipping that many.
  f.ncolors = f.colormap_entries = uint32_t(colormap.size());
  std::vector<uint8_t> bytes = testdump::x11Header(f);
  for (const std::vector<uint8_t>& entry : colormap)
    testdump::append(bytes, entry);
  // The byte's offset within the row goes in as both the first and the third argument. Padding
  // bytes get their value from the function too, rather than zero.
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t b = 0; b < f.bytes_per_line; ++b)
      bytes.push_back(byte(b, y, b));
  return bytes;
}

std::vector<std::vector<uint8_t>> greys(uint32_t count) {
  std::vector<std::vector<uint8_t>> entries;
  // The three channels differ: entry 9 is 36000, 2700 and 47535. Counts up to 17 keep k * 4000
  // within 16 bits.
  for (uint32_t k = 0; k < count; ++k)
    entries.push_back(testdump::x11ColorBig(k, uint16_t(k * 4000), uint16_t(k * 300),
                                            uint16_t(65535 - k * 2000)));
  return entries;
}

class PnmStream : public testing::TestWithParam<StreamCase> {};

TEST_P(PnmStream, WritesTheFileTheWholeImageWrites) {
  tooltest::ScratchDir dir;
  const std::string in = dir.path("in.xwd");
  tooltest::writeFile(in, GetParam().file());
  xwdtool::RgbImage image;
  ASSERT_STATUS(xwdtool::decodeXwd(testmodule::module(), in.c_str(), &image, nullptr), statusOk);
  for (const char* extension : {"ppm", "pam"}) {
    const std::string whole = dir.path(std::string("whole.") + extension);
    std::FILE* file = std::fopen(whole.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // The second letter tells the two extensions apart: 'p' in ppm, 'a' in pam.
    ASSERT_STATUS(
        xwdtool::writePnm(file, image,
                          extension[1] == 'p' ? xwdtool::PnmKind::ppm : xwdtool::PnmKind::pam),
        statusOk);
    // Closing flushes the buffered bytes, without which the comparison below could read a short
    // file.
    std::fclose(file);
    const std::string streamed = dir.path(std::string("streamed.") + extension);
    const auto run = tooltest::runTool({"convert", in, streamed});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_BYTES(tooltest::readFile(streamed), tooltest::readFile(whole)) << extension;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PnmStream,
    testing::Values(
        StreamCase{"truecolor_32_lsb",
                   [] {
                     return zpixmap(37, 9, 32, 4, 0, {}, [](uint32_t b, uint32_t y, uint32_t) {
                       return uint8_t(b * 7 + y * 19);
                     });
                   }},
        StreamCase{"truecolor_24_msb",
                   [] {
                     return zpixmap(21, 6, 24, 4, 1, {}, [](uint32_t b, uint32_t y, uint32_t) {
                       return uint8_t(b * 13 + y);
                     });
                   }},
        StreamCase{"pseudocolor_8_with_undescribed",
                   [] {
                     // Values run from 0 to 13 but the colormap describes 0 to 9, so 10 to 13 are
                     // pixels without an entry.
                     return zpixmap(
                         30, 7, 8, 3, 1, greys(10),
                         [](uint32_t b, uint32_t y, uint32_t) { return uint8_t((b + y) % 14); });
                   }},
        StreamCase{"staticgray_1_bit",
                   [] {
                     // 45 pixels need 6 bytes with 3 bits to spare, and the row is padded to 8, so
                     // the last pixel ends inside a byte.
                     return zpixmap(45, 5, 1, 0, 1, greys(2), [](uint32_t b, uint32_t y, uint32_t) {
                       return uint8_t(0x5A ^ (b * 3 + y));
                     });
                   }}),
    testsupport::CaseName());

// Nothing of the output is left behind in dir but what is named.
void expectNoTemporary(const std::string& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos)
        << "left behind: " << entry.path();
}

// The disk fills part way through the rows: the output is abandoned, an
// existing OUT is kept as it was.
TEST(PnmStreamFailure, AFullDiskPartWayLeavesTheOldOutput) {
  tooltest::ScratchDir dir;
  tooltest::writeFile(dir.path("in.xwd"),
                      zpixmap(64, 40, 32, 4, 0, {},
                              [](uint32_t b, uint32_t y, uint32_t) { return uint8_t(b + y); }));
  const std::string out = dir.path("out.ppm");
  tooltest::writeFile(out, {'o', 'l', 'd'});
  tooltest::RunOptions options;
  // A PPM row of 64 pixels takes 192 bytes, so the limit falls in the sixteenth of the 40 rows.
  options.fileSizeLimit = 3000;  // the header and a dozen rows
  const auto run = tooltest::runTool({"convert", dir.path("in.xwd"), out}, options);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find(out + ": cannot write"), std::string::npos) << run.err;
  EXPECT_BYTES(tooltest::readFile(out), (std::vector<uint8_t>{'o', 'l', 'd'}));
  expectNoTemporary(dir.path(""));
}

// A file that ends inside its rows: the same refusal as before, and nothing
// at OUT.
TEST(PnmStreamFailure, ACutFileLeavesNoOutput) {
  tooltest::ScratchDir dir;
  std::vector<uint8_t> bytes =
      zpixmap(40, 30, 32, 4, 0, {}, [](uint32_t b, uint32_t, uint32_t) { return uint8_t(b); });
  // A row takes 160 bytes, so 400 removes two and a half of the 30: 27 whole rows remain and the
  // next breaks off in its middle.
  bytes.resize(bytes.size() - 400);
  tooltest::writeFile(dir.path("cut.xwd"), bytes);
  const std::string out = dir.path("out.ppm");
  const auto run = tooltest::runTool({"convert", dir.path("cut.xwd"), out});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find(dir.path("cut.xwd") + ": "), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(out));
  expectNoTemporary(dir.path(""));
}

}  // namespace
