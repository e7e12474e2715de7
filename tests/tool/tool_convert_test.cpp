// `xwdtool convert`: round trips, output kinds, several inputs, standard
// streams, and what bad input and unwritable destinations get.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "case_names.h"
#include "dump_bytes.h"
#include "expect_bytes.h"
#include "expect_status.h"
#include "png_io.h"
#include "pnm_io.h"
#include "tool_runner.h"

namespace {

using testsupport::PrintTo;

using tooltest::makeRgb;
using tooltest::runTool;
using tooltest::ScratchDir;

void savePng(const std::string& path, const xwdpicture::RgbImage& image) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_STATUS(xwdtool::writePng(file, image, nullptr), statusOk);
  std::fclose(file);
}

xwdpicture::RgbImage loadPng(const std::string& path) {
  xwdpicture::RgbImage image;
  EXPECT_STATUS(xwdtool::readPng(path.c_str(), &image, nullptr), statusOk) << path;
  return image;
}

// Every pixel its own colour: more than 256 of them.
xwdpicture::RgbImage manyColours(uint32_t width, uint32_t height) {
  std::vector<uint32_t> pixels;
  for (uint32_t i = 0; i < width * height; ++i)
    pixels.push_back(i * 2654435761u >> 8);
  return makeRgb(width, height, pixels);
}

xwdpicture::RgbImage fewColours() {
  const uint32_t c[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x804020};
  std::vector<uint32_t> pixels;
  for (uint32_t i = 0; i < 7 * 5; ++i)
    pixels.push_back(c[(i * 7 / 3) % 6]);
  return makeRgb(7, 5, pixels);
}

// 32 x 16 pixels of exactly `count` colours (at most 512).
xwdpicture::RgbImage coloursOf(uint32_t count) {
  std::vector<uint32_t> pixels;
  for (uint32_t i = 0; i < 32 * 16; ++i) {
    const uint32_t k = i % count;
    pixels.push_back((k & 0xFF) << 16 | (k >> 8) << 8 | 0x40);
  }
  return makeRgb(32, 16, pixels);
}

struct RoundTrip {
  const char* name;
  std::vector<std::string> options;
  uint32_t colours;
  const char* infoDepth;  // what info reports of the saved file
  bool exact;             // the depth holds every colour
};

class ToolRoundTrip : public testing::TestWithParam<RoundTrip> {};

// PNG to XWD at the depth asked for, or the default one, and back gives the
// same pixels wherever the depth holds them.
TEST_P(ToolRoundTrip, GivesBackThePixels) {
  const RoundTrip& c = GetParam();
  ScratchDir dir;
  const xwdpicture::RgbImage image = coloursOf(c.colours);
  savePng(dir.path("in.png"), image);
  std::vector<std::string> args{"convert"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  args.insert(args.end(), {dir.path("in.png"), dir.path("mid.xwd")});
  auto run = runTool(args);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  run = runTool({"info", dir.path("mid.xwd")});
  EXPECT_NE(run.out.find(c.infoDepth), std::string::npos) << run.out;
  run = runTool({"convert", dir.path("mid.xwd"), dir.path("out.png")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  if (c.exact) {
    EXPECT_EQ(tooltest::firstDifference(loadPng(dir.path("out.png")), image), "");
  }
}

// By default version 7 takes 8 bits up to 256 colours and 32 above, version
// 6 the smallest depth that keeps the image, else 8.
INSTANTIATE_TEST_SUITE_P(
    Table, ToolRoundTrip,
    testing::Values(
        RoundTrip{"v7_default_256_colours", {}, 256, "XWD 7, 32 x 16, depth 8, 8 bits", true},
        RoundTrip{"v7_default_257_colours", {}, 257, "XWD 7, 32 x 16, depth 32, 32 bits", true},
        RoundTrip{"v7_default_2_colours", {}, 2, "XWD 7, 32 x 16, depth 8, 8 bits", true},
        RoundTrip{"v7_24_bits", {"--bits", "24"}, 512, "XWD 7, 32 x 16, depth 24, 24 bits", true},
        RoundTrip{"v7_4_bits", {"--bits", "4"}, 16, "XWD 7, 32 x 16, depth 4, 4 bits", true},
        RoundTrip{
            "v6_default_2_colours", {"--version", "6"}, 2, "XWD 6, 32 x 16, depth 1, 1 bit", true},
        RoundTrip{"v6_default_16_colours",
                  {"--version", "6"},
                  16,
                  "XWD 6, 32 x 16, depth 4, 4 bits",
                  true},
        RoundTrip{"v6_default_17_colours",
                  {"--version", "6"},
                  17,
                  "XWD 6, 32 x 16, depth 8, 8 bits",
                  true},
        RoundTrip{"v6_default_257_colours",
                  {"--version", "6"},
                  257,
                  "XWD 6, 32 x 16, depth 8, 8 bits",
                  false},
        RoundTrip{"v6_8_bits",
                  {"--version", "6", "--bits", "8"},
                  3,
                  "XWD 6, 32 x 16, depth 8, 8 bits",
                  true}),
    testsupport::CaseName());

TEST(ToolConvert, XwdToVersion6AndBackToVersion7) {
  ScratchDir dir;
  savePng(dir.path("in.png"), fewColours());
  ASSERT_EQ(runTool({"convert", dir.path("in.png"), dir.path("a.xwd")}).exitCode, 0);
  ASSERT_EQ(runTool({"convert", "--version", "6", dir.path("a.xwd"), dir.path("b.xwd")}).exitCode,
            0);
  ASSERT_EQ(runTool({"convert", "--bits", "24", dir.path("b.xwd"), dir.path("c.xwd")}).exitCode, 0);
  EXPECT_NE(runTool({"info", dir.path("b.xwd")}).out.find(": XWD 6, "), std::string::npos);
  EXPECT_NE(runTool({"info", dir.path("c.xwd")}).out.find("XWD 7, 7 x 5, depth 24, 24 bits"),
            std::string::npos);
  ASSERT_EQ(runTool({"convert", dir.path("c.xwd"), dir.path("out.png")}).exitCode, 0);
  EXPECT_EQ(tooltest::firstDifference(loadPng(dir.path("out.png")), fewColours()), "");
}

// Netpbm outputs by extension, read back by the tool's own reader.
TEST(ToolConvert, WritesEachNetpbmKind) {
  ScratchDir dir;
  const xwdpicture::RgbImage colour = fewColours();
  const xwdpicture::RgbImage grey = makeRgb(3, 1, {0x000000, 0x7F7F7F, 0xFFFFFF});
  const xwdpicture::RgbImage bits = makeRgb(3, 1, {0x000000, 0xFFFFFF, 0x000000});
  savePng(dir.path("colour.png"), colour);
  savePng(dir.path("grey.png"), grey);
  savePng(dir.path("bits.png"), bits);
  const struct {
    const char* in;
    const char* out;
    const xwdpicture::RgbImage& want;
  } cases[] = {{"colour.png", "a.ppm", colour},
               {"colour.png", "a.pam", colour},
               {"grey.png", "b.pgm", grey},
               {"bits.png", "c.pbm", bits}};
  for (const auto& c : cases) {
    ASSERT_EQ(runTool({"convert", dir.path(c.in), dir.path("x.xwd")}).exitCode, 0);
    const auto run = runTool({"convert", dir.path("x.xwd"), dir.path(c.out)});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    xwdpicture::RgbImage have;
    ASSERT_STATUS(xwdtool::readPnm(dir.path(c.out).c_str(), &have, nullptr), statusOk) << c.out;
    EXPECT_EQ(tooltest::firstDifference(have, c.want), "") << c.out;
  }
}

TEST(ToolConvert, SeveralInputsIntoAFolderGoOnPastAFailure) {
  ScratchDir dir;
  savePng(dir.path("one.png"), fewColours());
  ASSERT_EQ(runTool({"convert", dir.path("one.png"), dir.path("two.xwd")}).exitCode, 0);
  // Nine bytes are too few for an XWD header. The file is placed between two good ones below, so
  // that two.png shows the batch went on.
  tooltest::writeFile(dir.path("bad.xwd"), {1, 2, 3, 4, 5, 6, 7, 8, 9});
  ASSERT_EQ(runTool({"convert", dir.path("one.png"), dir.path("two.xwd")}).exitCode, 0);
  std::filesystem::create_directory(dir.path("out"));
  const auto run = runTool({"convert", "-o", dir.path("out"), dir.path("one.png"),
                            dir.path("bad.xwd"), dir.path("two.xwd")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find(dir.path("bad.xwd") + ": "), std::string::npos) << run.err;
  EXPECT_EQ(std::filesystem::exists(dir.path("out/one.xwd")), true);
  EXPECT_EQ(std::filesystem::exists(dir.path("out/two.png")), true);
  EXPECT_EQ(std::filesystem::exists(dir.path("out/bad.png")), false);
}

TEST(ToolConvert, ReadsStandardInputAndWritesStandardOutput) {
  ScratchDir dir;
  savePng(dir.path("in.png"), fewColours());
  auto run = runTool({"convert", "-", dir.path("a.xwd")}, {dir.path("in.png"), 0});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  run = runTool({"convert", "--format", "png", "-", "-"}, {dir.path("a.xwd"), 0});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  tooltest::writeFile(dir.path("out.png"), std::vector<uint8_t>(run.out.begin(), run.out.end()));
  EXPECT_EQ(tooltest::firstDifference(loadPng(dir.path("out.png")), fewColours()), "");
  // XWD on standard output, by default for an image read from a file.
  run = runTool({"convert", dir.path("in.png"), "-"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.compare(0, 8, std::string("\0\0\0\x65\0\0\0\x07", 8)), 0);
}

struct BadInput {
  const char* name;
  std::vector<uint8_t> bytes;
  const char* status;
};

std::vector<uint8_t> text(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

std::vector<uint8_t> validXwd() {
  // Visual class 0, a grey one, needs no colormap. The header takes 100 bytes and the 4 x 2 pixels
  // take 8, so the file has 108.
  testdump::X11Fields grey{.visual_class = 0};
  std::vector<uint8_t> bytes = testdump::x11Header(grey);
  bytes.resize(bytes.size() + 8, 1);
  return bytes;
}

std::vector<uint8_t> xwdWith(const testdump::X11Fields& fields, size_t dataBytes) {
  std::vector<uint8_t> bytes = testdump::x11Header(fields);
  bytes.resize(bytes.size() + dataBytes, 0);
  return bytes;
}

// The table adds 16 data bytes, which is what two rows of 8 bytes ask for. The file is therefore
// long enough by its own header, and the row length itself has to be what is refused.
testdump::X11Fields shortRows() {
  testdump::X11Fields f{.pixmap_width = 64};
  f.bytes_per_line = 8;  // a ZPixmap row of 64 8-bit pixels cannot be 8 bytes
  return f;
}

testdump::X11Fields absurd() {
  // The header claims 3.6 billion pixels while the table supplies 16 bytes. The expected status is
  // about the size and not the absent data, so the size has to be judged first.
  testdump::X11Fields f{.pixmap_width = 60000, .pixmap_height = 60000, .bytes_per_line = 60000};
  return f;
}

std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t length) {
  // Cutting validXwd to 104 bytes leaves the header and the first of its two rows. A length above
  // the present size would add zeros instead.
  bytes.resize(length);
  return bytes;
}

// The first bytes of a JPEG (JFIF) and of a BMP file of 2 x 2 pixels.
std::vector<uint8_t> jpegStart() {
  std::vector<uint8_t> bytes = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00};
  bytes.resize(64, 0);
  return bytes;
}

std::vector<uint8_t> bmpStart() {
  std::vector<uint8_t> bytes = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2};
  bytes.resize(70, 0);
  return bytes;
}

const char notReadable[] =
    "not a file convert reads (it reads XWD, PNG and Netpbm P1 to P7): not an image (-102)";

class ToolBadInput : public testing::TestWithParam<BadInput> {};

// A clear line naming the file and the status, exit code 1, and nothing
// written: neither the output nor a temporary file beside it.
TEST_P(ToolBadInput, FailsCleanlyWithoutOutput) {
  const BadInput& c = GetParam();
  ScratchDir dir;
  tooltest::writeFile(dir.path("in"), c.bytes);
  // Each output kind reads the input its own way.
  for (const char* out : {"out.png", "out.xwd", "out.ppm"}) {
    const auto run = runTool({"convert", dir.path("in"), dir.path(out)});
    EXPECT_EQ(run.exitCode, 1) << out;
    EXPECT_EQ(run.err.rfind("xwdtool: " + dir.path("in") + ": ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.status), std::string::npos) << out << ": " << run.err;
    EXPECT_EQ(dir.names(), std::vector<std::string>{"in"});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ToolBadInput,
    testing::Values(
        // Files of kinds the tool does not read say which kinds it does.
        BadInput{"a_script", text("#!/bin/sh\necho hello\n"), notReadable},
        BadInput{"a_JPEG", jpegStart(), notReadable}, BadInput{"a_BMP", bmpStart(), notReadable},
        BadInput{"xwd_cut_in_its_rows", cut(validXwd(), 104),
                 "too short to hold its image: its header and colormap take 100 bytes and its "
                 "image data 8, the file has 104: truncated (-103)"},
        BadInput{"xwd_rows_too_short_for_the_depth", xwdWith(shortRows(), 16),
                 "inconsistent header (-105)"},
        BadInput{"xwd_absurd_size", xwdWith(absurd(), 16), "image too large (-101)"},
        BadInput{"pnm_absurd_size", text("P6\n100000 100000\n255\n"), "image too large (-101)"},
        BadInput{"pnm_size_overflowing", text("P5 99999999999999999999 1 255\n"),
                 "bad image data (-106)"},
        BadInput{"pnm_cut_short", text("P6 4 4 255\nabcdef"), "truncated (-103)"},
        BadInput{"pnm_zero_maximum", text("P5 1 1 0\nx"), "bad image data (-106)"},
        BadInput{"pam_without_depth", text("P7\nWIDTH 1\nHEIGHT 1\nMAXVAL 255\nENDHDR\nx"),
                 "bad image data (-106)"},
        BadInput{
            "png_broken",
            {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 1, 2, 3},
            "bad image data (-106)"}),
    testsupport::CaseName());

TEST(ToolConvert, UnwritableDestinationsAreRefused) {
  ScratchDir dir;
  tooltest::writeFile(dir.path("in.xwd"), validXwd());
  tooltest::writeFile(dir.path("file"), text("x"));
  std::filesystem::create_directory(dir.path("folder.png"));
  // The three cases are a parent that is an ordinary file, a parent that does not exist, and a
  // folder standing where the output should go.
  for (const std::string& out :
       {dir.path("file/out.png"), dir.path("missing/out.png"), dir.path("folder.png")}) {
    const auto run = runTool({"convert", dir.path("in.xwd"), out});
    EXPECT_EQ(run.exitCode, 1) << out;
    EXPECT_EQ(run.err.rfind("xwdtool: " + out + ": cannot create: ", 0), 0u) << run.err;
  }
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"file", "folder.png", "in.xwd"}));
}

// The write fails part way (the child may not grow a file past 1000 bytes):
// the existing output keeps its bytes and no partial file is left.
// SIGXFSZ is the tool's to ignore: the write fails with EFBIG instead, for
// an unnamed temporary file and for a named one alike.
TEST(ToolConvert, AFailedSaveLeavesTheExistingOutputUntouched) {
  ScratchDir dir;
  // 64 x 64 pixels take 12288 bytes as PPM, so the limit of 1000 is reached while pixels are being
  // written.
  savePng(dir.path("in.png"), manyColours(64, 64));
  const std::vector<uint8_t> precious = text("precious");
  for (const char* named : {"", "1"}) {
    for (const char* out : {"out.ppm", "out.xwd"}) {
      tooltest::writeFile(dir.path(out), precious);
      const auto run = runTool({"convert", dir.path("in.png"), dir.path(out)},
                               {"", 1000, {{"XWDTOOL_NO_TMPFILE", named}}});
      // SIGXFSZ ends a process by default, which would show here as a signal instead of an exit
      // code.
      EXPECT_EQ(run.signal, 0) << out;
      EXPECT_EQ(run.exitCode, 1) << out;
      EXPECT_EQ(run.err, "xwdtool: " + dir.path(out) + ": cannot write: File too large\n");
      EXPECT_BYTES(tooltest::readFile(dir.path(out)), precious) << out;
    }
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.png", "out.ppm", "out.xwd"}));
  }
}

TEST(ToolConvert, UsageErrorsExitWithTwo) {
  // The first element spells out its type because nested braces alone give the list none to
  // deduce. The operands a and b are not created here, so exit code 2 rather than 1 shows that the
  // arguments are refused before an input is read.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"convert", "a"},
        {"convert", "--version", "5", "a", "b"},
        {"convert", "--version", "6", "--bits", "16", "a", "b.xwd"},
        {"convert", "--bits", "12", "a", "b.xwd"},
        {"convert", "--format", "gif", "a", "b"},
        {"convert", "-o"}})
    EXPECT_EQ(runTool(args).exitCode, 2) << args[1];
}

}  // namespace
