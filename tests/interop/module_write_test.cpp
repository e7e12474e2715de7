// Files the tool writes (xwdtool convert) at every depth of both versions,
// read by the independent XWD readers and shown by xwud.
#include <gtest/gtest.h>

#include "case_names.h"
#include "dump_bytes.h"
#include "expect_status.h"
#include "peer_images.h"
#include "peer_programs.h"
#include "x_clients.h"
#include "xvfb_server.h"

namespace {

using testsupport::PrintTo;

using interop::Outcome;
using interop::Reader;
using interop::RgbImage;

constexpr Outcome exact = Outcome::exact, close = Outcome::close, wrong = Outcome::wrong,
                  refused = Outcome::refused;
constexpr int tolerance = 2;
constexpr uint32_t width = 13, height = 6;

// A source whose every colour the depth holds.
RgbImage sourceFor(int bits) {
  switch (bits) {
    case 1:
      return interop::bilevelSource(width, height);
    case 4:
      return interop::colourSource(width, height, 1, 2, 1);
    case 16:  // as the reader widens 5-6-5
      return interop::scaledColourSource(width, height, 5, 6, 5);
    default:
      return interop::colourSource(width, height, 8, 8, 8);
  }
}

struct WriteCase {
  const char* name;
  int version;
  int bits;
  Outcome peers[4];           // xwdtopnm, ImageMagick, GraphicsMagick, FFmpeg
  const char* xwudComplaint;  // xwud refuses every file as written
  // xwud on the same file with a window name after the header (version 7),
  // on a screen of xwudDepth bits.
  Outcome xwudNamed;
  int xwudDepth = 24;
};

// clang-format off
const WriteCase writeCases[] = {
    {"v7_1bit", 7, 1, {close, close, close, wrong}, "win_name_size", exact},
    {"v7_4bit", 7, 4, {close, close, close, refused}, "win_name_size", exact},
    {"v7_8bit", 7, 8, {close, close, close, exact}, "win_name_size", exact},
    {"v7_16bit", 7, 16, {wrong, wrong, refused, refused}, "win_name_size", exact, 16},
    {"v7_24bit", 7, 24, {wrong, wrong, refused, refused}, "win_name_size", exact},
    {"v7_32bit", 7, 32, {wrong, exact, exact, exact}, "win_name_size", exact},
    {"v6_1bit", 6, 1, {refused, refused, refused, refused}, "Unable to read dump file header", refused},
    {"v6_4bit", 6, 4, {refused, refused, refused, refused}, "version mismatch", refused},
    {"v6_8bit", 6, 8, {refused, refused, refused, refused}, "version mismatch", refused},
};
// clang-format on

// Writes the source with `xwdtool convert --version V --bits B`.
std::string writeWithTool(const WriteCase& c, const RgbImage& source,
                          const interop::TempDir& scratch, const std::string& out) {
  const std::string in = scratch.file(std::string(c.name) + ".ppm");
  if (!interop::writeNetpbm(in, source, xwdtool::PnmKind::ppm))
    return "cannot write the source";
  const interop::RunResult run =
      interop::runProgram({{XWDTOOL_PATH, "convert", "--version", std::to_string(c.version),
                            "--bits", std::to_string(c.bits), in, out}});
  return run.exitCode == 0 ? "" : "xwdtool: " + run.error;
}

// The same version 7 file with a window name between the 100-byte header and
// the colormap, header_size grown to match.
std::string withWindowName(const std::string& file) {
  std::vector<uint8_t> bytes = testsupport::readFile(file);
  if (bytes.size() < 100)
    return "";
  const std::string name = "named";
  testdump::editX11Header(
      bytes, [&](testdump::X11Fields& f) { f.header_size += uint32_t(name.size()) + 1; });
  bytes.insert(bytes.begin() + 100, name.size() + 1, 0);
  std::copy(name.begin(), name.end(), bytes.begin() + 100);
  const std::string named = file + ".named.xwd";
  testsupport::writeFile(named, bytes);
  return named;
}

class ModuleFile : public testing::TestWithParam<WriteCase> {};

TEST_P(ModuleFile, ReadByIndependentReaders) {
  INTEROP_REQUIRE("xwdtopnm", interop::imageMagick(), "gm", "ffmpeg");
  const WriteCase& c = GetParam();
  interop::TempDir scratch;
  ASSERT_TRUE(scratch.ok());
  const RgbImage source = sourceFor(c.bits);
  const std::string file = scratch.file(std::string(c.name) + ".xwd");
  ASSERT_EQ(writeWithTool(c, source, scratch, file), "");

  const interop::ReadResult mine = interop::readXwd(Reader::module, file, scratch);
  EXPECT_EQ(interop::compareImages(mine.image, source, 0), Outcome::exact)
      << "the tool's own file: " << mine.error;

  interop::expectPeerOutcomes(file, source, tolerance, c.peers, scratch);
}

INSTANTIATE_TEST_SUITE_P(Depths, ModuleFile, testing::ValuesIn(writeCases),
                         testsupport::CaseName());

// xwud shows a dump the X server wrote, refuses every file of the tool (they
// carry no window name, header_size 100, or are version 6), and shows the
// version 7 files once a window name is put in.
TEST(Xwud, RefusesTheToolsFilesForTheirMissingWindowName) {
  INTEROP_REQUIRE("Xvfb", "xsetroot", "xwd", "xwud", "xwininfo");
  interop::TempDir scratch;
  ASSERT_TRUE(scratch.ok());
  interop::XvfbServer server({96, 64, 24, 4});
  ASSERT_TRUE(server.running()) << server.failure();
  // A 16-bit file shows only in a visual of its depth.
  interop::XvfbServer server16({96, 64, 16, 4});
  ASSERT_TRUE(server16.running()) << server16.failure();

  // The control: a screen of one colour, dumped by xwd, shown by xwud.
  ASSERT_EQ(
      interop::runProgram({{"xsetroot", "-solid", "#336699"}, "", "", server.display()}).exitCode,
      0);
  const std::string dump = scratch.file("screen.xwd");
  ASSERT_EQ(interop::runXwd(server.display(), {"-root"}, dump), "");
  const interop::ReadResult dumped = interop::readXwd(Reader::module, dump, scratch);
  ASSERT_STATUS(dumped.status, statusOk);
  const interop::ReadResult control = interop::showWithXwud(server, dump, scratch);
  EXPECT_EQ(interop::compareImages(control.image, dumped.image, 0), Outcome::exact)
      << control.error;

  for (const WriteCase& c : writeCases) {
    const RgbImage source = sourceFor(c.bits);
    const std::string file = scratch.file(std::string(c.name) + ".xwd");
    ASSERT_EQ(writeWithTool(c, source, scratch, file), "");
    const interop::ReadResult shown = interop::showWithXwud(server, file, scratch);
    EXPECT_TRUE(shown.image.rgb.empty()) << c.name << " was shown";
    EXPECT_NE(shown.error.find(c.xwudComplaint), std::string::npos)
        << c.name << ": " << shown.error;
    if (c.version != 7)
      continue;
    const interop::ReadResult named =
        interop::showWithXwud(c.xwudDepth == 16 ? server16 : server, withWindowName(file), scratch);
    EXPECT_STREQ(interop::outcomeName(interop::compareImages(named.image, source, tolerance)),
                 interop::outcomeName(c.xwudNamed))
        << c.name << " with a window name: "
        << (named.image.rgb.empty() ? named.error : interop::worstPixel(named.image, source));
  }
}

}  // namespace
