// Files the tool writes (xwdtool convert) at every depth of both versions,
// read by the independent XWD readers and shown by xwud.
#include <gtest/gtest.h>

#include <cstdio>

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

constexpr Outcome exact = Outcome::exact, wrong = Outcome::wrong, refused = Outcome::refused;
constexpr uint32_t width = 13, height = 6;

// A source whose every colour the depth holds; at 16 bits every 8-bit level,
// which the tool rounds to 5-6-5.
RgbImage sourceFor(int bits) {
  switch (bits) {
    case 1:
      return interop::bilevelSource(width, height);
    case 4:
      return interop::colourSource(width, height, 1, 2, 1);
    default:
      return interop::colourSource(width, height, 8, 8, 8);
  }
}

// What a reader should show of a 16-bit file: the 5-6-5 level nearest each
// component, which every reader widens to 8 bits its own way (spread evenly,
// bits repeated, cut short). `exact` when every component it shows is of
// that level.
Outcome levels565(const RgbImage& have, const RgbImage& source) {
  if (have.rgb.empty())
    return refused;
  if (have.width != source.width || have.height != source.height)
    return Outcome::wrong;
  constexpr uint32_t bits[3] = {5, 6, 5};
  for (size_t k = 0; k < source.rgb.size(); ++k) {
    const uint32_t b = bits[k % 3];
    if (interop::nearestLevel(have.rgb[k], b) != interop::nearestLevel(source.rgb[k], b))
      return Outcome::wrong;
  }
  return exact;
}

// The picture the file holds, as every reader should show it.
RgbImage truthFor(int bits, const RgbImage& source) {
  if (bits != 16)
    return source;
  RgbImage truth = source;
  constexpr uint32_t levelBits[3] = {5, 6, 5};
  for (size_t k = 0; k < truth.rgb.size(); ++k)
    truth.rgb[k] = interop::scaleLevel(interop::nearestLevel(truth.rgb[k], levelBits[k % 3]),
                                       levelBits[k % 3]);
  return truth;
}

Outcome judge(int bits, const RgbImage& have, const RgbImage& source) {
  if (bits == 16)
    return levels565(have, source);
  if (have.rgb.empty())
    return refused;
  return interop::compareImages(have, source, 0) == exact ? exact : Outcome::wrong;
}

constexpr size_t readerCount = 6;
constexpr const char* readerNames[readerCount] = {"xwud",           "xwdtopnm", "ImageMagick",
                                                  "GraphicsMagick", "FFmpeg",   "GIMP"};
constexpr Reader fileReaders[readerCount - 1] = {
    Reader::xwdtopnm, Reader::imageMagick, Reader::graphicsMagick, Reader::ffmpeg, Reader::gimp};

struct WriteCase {
  const char* name;
  int version;
  int bits;
  // xwud (shown on an X server, its window dumped), xwdtopnm, ImageMagick,
  // GraphicsMagick, FFmpeg, GIMP. At 16 bits `exact` is the 5-6-5 rounding.
  Outcome readers[readerCount];
  const char* xwudComplaint = "";  // what xwud says of a file it refuses
  // Version 6: no file of an X10 system is at hand to tell whether
  // xwdtopnm's reading or ours is X10's, so what it makes is reported only.
  bool xwdtopnmReported = false;
};

// clang-format off
const WriteCase writeCases[] = {
    // FFmpeg reads a grey file's pixels from where its colormap starts;
    // GIMP takes the top byte of a depth-32 pixel for alpha (0: transparent).
    {"v7_1bit", 7, 1, {exact, exact, exact, exact, wrong, exact}},
    {"v7_4bit", 7, 4, {exact, exact, exact, exact, refused, refused}},
    {"v7_8bit", 7, 8, {exact, exact, exact, exact, exact, exact}},
    {"v7_16bit", 7, 16, {exact, exact, exact, exact, exact, exact}},
    {"v7_24bit", 7, 24, {exact, exact, exact, exact, exact, exact}},
    {"v7_32bit", 7, 32, {exact, exact, exact, exact, exact, wrong}},
    {"v6_1bit", 6, 1, {refused, refused, refused, refused, refused, refused},
     "Unable to read dump file header", true},
    {"v6_4bit", 6, 4, {refused, refused, refused, refused, refused, refused}, "version mismatch",
     true},
    {"v6_8bit", 6, 8, {refused, refused, refused, refused, refused, refused}, "version mismatch",
     true},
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

// Every reader shows the tool's file as the picture written. xwud shows it
// on a private X server of 24 bits (16 for the 16-bit file, whose pixels it
// shows only in a visual of their depth), and its window is dumped by xwd.
TEST_P(ModuleFile, EveryReaderShowsThePictureWritten) {
  INTEROP_REQUIRE("Xvfb", "xwd", "xwud", "xwininfo", "xwdtopnm", interop::imageMagick(), "gm",
                  "ffmpeg", "gimp-console");
  const WriteCase& c = GetParam();
  interop::TempDir scratch;
  ASSERT_TRUE(scratch.ok());
  const RgbImage source = sourceFor(c.bits);
  const std::string file = scratch.file(std::string(c.name) + ".xwd");
  ASSERT_EQ(writeWithTool(c, source, scratch, file), "");

  const RgbImage truth = truthFor(c.bits, source);
  const interop::ReadResult mine = interop::readXwd(Reader::module, file, scratch);
  EXPECT_EQ(interop::compareImages(mine.image, truth, 0), exact)
      << "the tool's own file: "
      << (mine.image.rgb.empty() ? mine.error : interop::worstPixel(mine.image, truth));

  interop::XvfbServer server({96, 64, c.bits == 16 ? 16 : 24, 4});
  ASSERT_TRUE(server.running()) << server.failure();
  interop::ReadResult shown[readerCount];
  shown[0] = interop::showWithXwud(server, file, scratch);
  for (size_t k = 1; k < readerCount; ++k)
    shown[k] = interop::readXwd(fileReaders[k - 1], file, scratch);
  for (size_t k = 0; k < readerCount; ++k) {
    if (k == 1 && c.xwdtopnmReported) {
      const std::string made =
          std::string(interop::outcomeName(judge(c.bits, shown[k].image, source))) +
          (shown[k].image.rgb.empty() ? ": " + shown[k].error : "");
      RecordProperty("xwdtopnm", made);
      std::printf("%s: xwdtopnm makes %s\n", c.name, made.c_str());
      continue;
    }
    EXPECT_STREQ(interop::outcomeName(judge(c.bits, shown[k].image, source)),
                 interop::outcomeName(c.readers[k]))
        << readerNames[k] << ": "
        << (shown[k].image.rgb.empty() ? shown[k].error
                                       : interop::worstPixel(shown[k].image, truth));
  }
  if (*c.xwudComplaint) {
    EXPECT_NE(shown[0].error.find(c.xwudComplaint), std::string::npos) << shown[0].error;
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, ModuleFile, testing::ValuesIn(writeCases),
                         testsupport::CaseName());

// xwud works here: a screen dumped by xwd, shown by xwud and dumped again,
// reads the same; and an XWD-to-XWD copy of that dump by the tool shows the
// same picture too.
TEST(Xwud, ShowsAServerDumpAndTheToolsCopyOfIt) {
  INTEROP_REQUIRE("Xvfb", "xsetroot", "xwd", "xwud", "xwininfo");
  interop::TempDir scratch;
  ASSERT_TRUE(scratch.ok());
  interop::XvfbServer server({96, 64, 24, 4});
  ASSERT_TRUE(server.running()) << server.failure();
  ASSERT_EQ(
      interop::runProgram({{"xsetroot", "-solid", "#336699"}, "", "", server.display()}).exitCode,
      0);
  const std::string dump = scratch.file("screen.xwd"), copy = scratch.file("copy.xwd");
  ASSERT_EQ(interop::runXwd(server.display(), {"-root"}, dump), "");
  const interop::ReadResult dumped = interop::readXwd(Reader::module, dump, scratch);
  ASSERT_STATUS(dumped.status, statusOk);
  const interop::ReadResult control = interop::showWithXwud(server, dump, scratch);
  EXPECT_EQ(interop::compareImages(control.image, dumped.image, 0), exact) << control.error;

  ASSERT_EQ(
      interop::runProgram({{XWDTOOL_PATH, "convert", "--format", "xwd", dump, copy}}).exitCode, 0);
  const interop::ReadResult copied = interop::showWithXwud(server, copy, scratch);
  EXPECT_EQ(interop::compareImages(copied.image, dumped.image, 0), exact)
      << (copied.image.rgb.empty() ? copied.error
                                   : interop::worstPixel(copied.image, dumped.image));
}

}  // namespace
