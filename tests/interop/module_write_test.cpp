// Files the module writes (through xwdtool convert) at every depth of both
// versions, read by the independent XWD readers and shown by xwud.
#include <unistd.h>

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "peer_images.h"
#include "peer_programs.h"
#include "xvfb_server.h"

namespace {

using interop::Outcome;
using interop::Reader;
using interop::RgbImage;

constexpr uint32_t width = 13, height = 6;

// A source whose every colour the depth holds.
RgbImage sourceFor(int bits) {
  switch (bits) {
    case 1:
      return interop::bilevelSource(width, height);
    case 4:
      return interop::colourSource(width, height, 1, 2, 1);
    case 16:
      return interop::colourSource(width, height, 5, 6, 5);
    default:
      return interop::colourSource(width, height, 8, 8, 8);
  }
}

struct WriteCase {
  const char* name;
  int version;
  int bits;
  // Against the source: xwdtopnm, ImageMagick, GraphicsMagick, FFmpeg.
  Outcome xwdtopnm, magick, graphicsMagick, ffmpeg;
  const char* xwudComplaint;  // xwud refuses every one of them
};

std::ostream& operator<<(std::ostream& out, const WriteCase& c) {
  return out << c.name;
}

constexpr Outcome exact = Outcome::exact, close = Outcome::close, wrong = Outcome::wrong,
                  refused = Outcome::refused;

// clang-format off
const WriteCase writeCases[] = {
    {"v7_1bit", 7, 1, close, close, close, wrong, "win_name_size"},
    {"v7_4bit", 7, 4, close, close, close, refused, "win_name_size"},
    {"v7_8bit", 7, 8, close, close, close, exact, "win_name_size"},
    {"v7_16bit", 7, 16, wrong, wrong, refused, refused, "win_name_size"},
    {"v7_24bit", 7, 24, wrong, wrong, refused, refused, "win_name_size"},
    {"v7_32bit", 7, 32, wrong, wrong, wrong, wrong, "win_name_size"},
    {"v6_1bit", 6, 1, refused, refused, refused, refused, "Unable to read dump file header"},
    {"v6_4bit", 6, 4, refused, refused, refused, refused, "version mismatch"},
    {"v6_8bit", 6, 8, refused, refused, refused, refused, "version mismatch"},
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
      << "the module's own file: " << mine.error;

  const Reader readers[4] = {Reader::xwdtopnm, Reader::imageMagick, Reader::graphicsMagick,
                             Reader::ffmpeg};
  const Outcome want[4] = {c.xwdtopnm, c.magick, c.graphicsMagick, c.ffmpeg};
  for (int k = 0; k < 4; ++k) {
    const interop::ReadResult theirs = interop::readXwd(readers[k], file, scratch);
    const Outcome got = interop::compareImages(theirs.image, source, 2);
    EXPECT_STREQ(interop::outcomeName(got), interop::outcomeName(want[k]))
        << interop::readerName(readers[k]) << ": "
        << (theirs.image.rgb.empty() ? theirs.error : interop::worstPixel(theirs.image, source));
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, ModuleFile, testing::ValuesIn(writeCases),
                         [](const testing::TestParamInfo<WriteCase>& param) {
                           return std::string(param.param.name);
                         });

std::string slurp(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The top left width x height of a screen image.
RgbImage corner(const RgbImage& screen, uint32_t w, uint32_t h) {
  RgbImage part{w, h, {}};
  if (screen.width < w || screen.height < h)
    return RgbImage{};
  for (uint32_t y = 0; y < h; ++y) {
    const auto row = screen.rgb.begin() + std::ptrdiff_t(size_t(y) * screen.width * 3);
    part.rgb.insert(part.rgb.end(), row, row + std::ptrdiff_t(w) * 3);
  }
  return part;
}

// Shows `file` with xwud at the screen's origin and reads the screen back
// with xwd and the module: the image, or xwud's complaint when it gives up.
interop::ReadResult showWithXwud(const interop::XvfbServer& server, const std::string& file,
                                 uint32_t w, uint32_t h, const interop::TempDir& scratch) {
  interop::ReadResult shown;
  const std::string errors = scratch.file("xwud.err"), tree = scratch.file("tree.txt");
  const pid_t viewer = interop::startProcess(
      {{"xwud", "-in", file, "-geometry", "+0+0"}, "", "", server.display()}, errors);
  if (viewer == 0) {
    shown.error = "cannot start xwud";
    return shown;
  }
  bool mapped = false;
  for (int attempt = 0; attempt < 200 && !mapped; ++attempt) {
    if (interop::processEnded(viewer)) {
      shown.error = slurp(errors);
      return shown;
    }
    interop::runProgram({{"xwininfo", "-root", "-tree"}, "", tree, server.display()});
    mapped = slurp(tree).find("\"xwud") != std::string::npos;
    if (!mapped)
      usleep(25000);
  }
  // xwud paints on exposure: read until two captures agree.
  RgbImage previous;
  for (int attempt = 0; attempt < 20 && mapped; ++attempt) {
    const std::string capture = scratch.file("capture.xwd");
    interop::runProgram({{"xwd", "-root", "-silent", "-out", capture}, "", "", server.display()});
    const interop::ReadResult screen = interop::readXwd(Reader::module, capture, scratch);
    const RgbImage now = corner(screen.image, w, h);
    if (!now.rgb.empty() && now.rgb == previous.rgb) {
      shown.image = now;
      break;
    }
    previous = now;
    usleep(50000);
  }
  interop::stopProcess(viewer);
  if (shown.image.rgb.empty())
    shown.error = mapped ? "the screen never settled" : "xwud never mapped its window";
  return shown;
}

// xwud shows a dump the X server wrote, and refuses every file of the
// module: those carry no window name (header_size 100) or are version 6.
TEST(Xwud, ShowsServerDumpsAndRefusesTheModulesFiles) {
  INTEROP_REQUIRE("Xvfb", "xsetroot", "xwd", "xwud", "xwininfo");
  interop::TempDir scratch;
  ASSERT_TRUE(scratch.ok());
  interop::XvfbServer server({96, 64, 24, 4});
  ASSERT_TRUE(server.running()) << server.failure();

  // The control: a screen of one colour, dumped by xwd, shown by xwud.
  ASSERT_EQ(
      interop::runProgram({{"xsetroot", "-solid", "#336699"}, "", "", server.display()}).exitCode,
      0);
  const std::string dump = scratch.file("screen.xwd");
  ASSERT_EQ(
      interop::runProgram({{"xwd", "-root", "-silent", "-out", dump}, "", "", server.display()})
          .exitCode,
      0);
  const interop::ReadResult dumped = interop::readXwd(Reader::module, dump, scratch);
  ASSERT_EQ(dumped.status, statusOk);
  ASSERT_EQ(
      interop::runProgram({{"xsetroot", "-solid", "#000000"}, "", "", server.display()}).exitCode,
      0);
  const interop::ReadResult control = showWithXwud(server, dump, 96, 64, scratch);
  EXPECT_EQ(interop::compareImages(control.image, dumped.image, 0), Outcome::exact)
      << control.error;

  for (const WriteCase& c : writeCases) {
    const std::string file = scratch.file(std::string(c.name) + ".xwd");
    ASSERT_EQ(writeWithTool(c, sourceFor(c.bits), scratch, file), "");
    const interop::ReadResult shown = showWithXwud(server, file, width, height, scratch);
    EXPECT_TRUE(shown.image.rgb.empty()) << c.name << " was shown";
    EXPECT_NE(shown.error.find(c.xwudComplaint), std::string::npos)
        << c.name << ": " << shown.error;
  }
}

}  // namespace
