// XWD files that programs nobody on this project wrote make, opened through
// gdk-pixbuf with the built loader: gdk_pixbuf_new_from_file and a
// GdkPixbufLoader fed in pieces must both give every pixel the tool's picture
// has, and that picture must be the one the program was given.
#include <gtest/gtest.h>

#include <functional>

#include "case_names.h"
#include "child_process.h"
#include "expect_status.h"
#include "known_pictures.h"
#include "pixbuf_setup.h"
#include "x_display.h"
#include "xwdfilter/status.h"

namespace pixbuftest {

namespace {

using testsupport::PrintTo;

void expectSamePictures(const std::string& path, const RgbImage& truth) {
  const ToolRead tool = readWithTool(path);
  ASSERT_STATUS(tool.status, statusOk) << "the tool cannot read " << path;
  EXPECT_EQ(firstDifference(tool.image, truth), "") << "the tool's picture";
  const PixbufRead whole = readWithPixbuf(path);
  ASSERT_EQ(whole.error, "");
  EXPECT_FALSE(whole.hasAlpha);
  EXPECT_EQ(firstDifference(whole.image, tool.image), "") << "gdk_pixbuf_new_from_file";
  // Pieces of one byte, of an odd size, and as eog reads (64 KiB).
  for (size_t chunk : {size_t{1}, size_t{4093}, size_t{65536}}) {
    const PixbufRead pieces = readWithPixbufLoader(path, chunk, "");
    ASSERT_EQ(pieces.error, "") << "pieces of " << chunk;
    EXPECT_EQ(firstDifference(pieces.image, tool.image), "") << "pieces of " << chunk;
  }
}

// A file one of the image tools writes from a picture it is given.
struct ToolCase {
  const char* name;
  const char* program;
  RgbImage (*picture)(uint32_t width, uint32_t height);
  // The command, given the picture as PPM, as a raw frame, and the output.
  std::function<Command(const std::string& ppm, const std::string& raw, const std::string& out)>
      command;
  bool rawIs565 = false;
};

std::string imageMagick() {
  return findProgram("convert-im6.q16").empty() ? "convert" : "convert-im6.q16";
}

Command ffmpeg(const char* input, const char* output, const std::string& raw,
               const std::string& out) {
  return {{"ffmpeg", "-v", "error", "-f", "rawvideo", "-pix_fmt", input, "-s", "61x37", "-i", raw,
           "-frames:v", "1", "-pix_fmt", output, "-c:v", "xwd", "-y", out}};
}

const ToolCase toolCases[] = {
    {"ImageMagickTrueColor", "convert-im6.q16", manyColours,
     [](const std::string& ppm, const std::string&, const std::string& out) {
       return Command{{imageMagick(), ppm, "-type", "TrueColor", "xwd:" + out}};
     }},
    {"ImageMagickPalette", "convert-im6.q16", twelveColours,
     [](const std::string& ppm, const std::string&, const std::string& out) {
       return Command{{imageMagick(), ppm, "-type", "Palette", "xwd:" + out}};
     }},
    {"GraphicsMagickTrueColor", "gm", manyColours,
     [](const std::string& ppm, const std::string&, const std::string& out) {
       return Command{{"gm", "convert", ppm, "-type", "TrueColor", "xwd:" + out}};
     }},
    {"GraphicsMagickPalette", "gm", twelveColours,
     [](const std::string& ppm, const std::string&, const std::string& out) {
       return Command{{"gm", "convert", ppm, "-type", "Palette", "xwd:" + out}};
     }},
    {"PnmtoxwdPseudoColor", "pnmtoxwd", twelveColours,
     [](const std::string& ppm, const std::string&, const std::string& out) {
       return Command{{"pnmtoxwd", ppm}, {}, out};
     }},
    {"PnmtoxwdDirectColor", "pnmtoxwd", manyColours,
     [](const std::string& ppm, const std::string&, const std::string& out) {
       return Command{{"pnmtoxwd", "-directcolor", ppm}, {}, out};
     }},
    {"FFmpegBgra", "ffmpeg", manyColours,
     [](const std::string&, const std::string& raw, const std::string& out) {
       return ffmpeg("rgb24", "bgra", raw, out);
     }},
    {"FFmpegRgb24", "ffmpeg", manyColours,
     [](const std::string&, const std::string& raw, const std::string& out) {
       return ffmpeg("rgb24", "rgb24", raw, out);
     }},
    {"FFmpegRgb565le", "ffmpeg", rgb565Colours,
     [](const std::string&, const std::string& raw, const std::string& out) {
       return ffmpeg("rgb565le", "rgb565le", raw, out);
     },
     true},
};

class ImageToolFile : public PixbufTest, public testing::WithParamInterface<ToolCase> {};

TEST_P(ImageToolFile, OpensWithEveryPixelOfTheTool) {
  const ToolCase& c = GetParam();
  PIXBUF_REQUIRE_PROGRAMS(c.program);
  // 61 x 37: odd, so that rows carry padding.
  const RgbImage picture = c.picture(61, 37);
  const std::string ppm = scratch_.file("in.ppm"), raw = scratch_.file("in.raw"),
                    out = scratch_.file("out.xwd");
  ASSERT_TRUE(writePpm(ppm, picture));
  ASSERT_TRUE(c.rawIs565 ? writeRgb565le(raw, picture) : writeRgb24(raw, picture));
  const Outcome written = runCommand(c.command(ppm, raw, out), 120);
  ASSERT_EQ(written.exitCode, 0) << written.error;
  expectSamePictures(out, picture);
}

INSTANTIATE_TEST_SUITE_P(Peers, ImageToolFile, testing::ValuesIn(toolCases),
                         testsupport::CaseName());

// A screen of the X server, dumped by xwd as ZPixmap and as XYPixmap.
struct ScreenCase {
  const char* name;
  int depth;
  bool planes;
};

const ScreenCase screenCases[] = {
    {"Depth24ZPixmap", 24, false}, {"Depth24XYPixmap", 24, true}, {"Depth16ZPixmap", 16, false},
    {"Depth16XYPixmap", 16, true}, {"Depth8ZPixmap", 8, false},   {"Depth8XYPixmap", 8, true},
};

class ServerDump : public PixbufTest, public testing::WithParamInterface<ScreenCase> {};

TEST_P(ServerDump, OpensWithTheColoursOnTheScreen) {
  const ScreenCase& c = GetParam();
  PIXBUF_REQUIRE_PROGRAMS("Xvfb", "xsetroot", "xwd");
  XDisplay display;
  ASSERT_TRUE(startXDisplay(64, 48, c.depth, &display)) << display.failure;
  const std::string bitmap = scratch_.file("tile.xbm"), dump = scratch_.file("screen.xwd");
  ASSERT_TRUE(writeTileBitmap(bitmap));
  // Pure red and blue: every depth and visual here holds them exactly.
  const std::vector<std::string> on = {"DISPLAY=" + display.name};
  const Outcome painted =
      runCommand({{"xsetroot", "-bitmap", bitmap, "-fg", "#ff0000", "-bg", "#0000ff"}, on}, 60);
  ASSERT_EQ(painted.exitCode, 0) << painted.error;
  Command xwd{{"xwd", "-root", "-silent", "-out", dump}, on};
  if (c.planes)
    xwd.argv.push_back("-xy");
  const Outcome dumped = runCommand(xwd, 60);
  ASSERT_EQ(dumped.exitCode, 0) << dumped.error;
  const uint8_t red[3] = {255, 0, 0}, blue[3] = {0, 0, 255};
  expectSamePictures(dump, tiledScreen(64, 48, red, blue));
}

INSTANTIATE_TEST_SUITE_P(Xvfb, ServerDump, testing::ValuesIn(screenCases), testsupport::CaseName());

}  // namespace

}  // namespace pixbuftest
