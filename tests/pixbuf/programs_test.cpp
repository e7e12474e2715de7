// The loader in the programs people open pictures with: GNOME's thumbnailer
// makes a thumbnail of an XWD file, and eog, started as a person starts it
// on a desktop (an X screen, a D-Bus session, a home of its own), shows the
// picture in its window.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "child_process.h"
#include "expect_status.h"
#include "known_pictures.h"
#include "module_under_test.h"
#include "pixbuf_setup.h"
#include "png_io.h"
#include "x_display.h"
#include "xwd_encode.h"
#include "xwdfilter/status.h"

namespace pixbuftest {

namespace {

// The picture as the tool writes it by default (32 bits: more than 256
// colours would be needed for 8).
bool writeXwd(const std::string& path, const RgbImage& image) {
  xwdpicture::EncodeOptions options;
  options.bitsPerPixel = xwdpicture::defaultXwdDepth(image, formatX11Dump);
  return xwdpicture::encodeXwd(testmodule::module(), image, path.c_str(), options) == statusOk;
}

const uint8_t* colourAt(const RgbImage& image, uint32_t x, uint32_t y) {
  return &image.rgb[(size_t(y) * image.width + x) * 3];
}

// Pixels of exactly `colour`.
size_t pixelsOf(const RgbImage& image, const uint8_t colour[3]) {
  size_t count = 0;
  for (size_t i = 0; i + 2 < image.rgb.size(); i += 3)
    count +=
        image.rgb[i] == colour[0] && image.rgb[i + 1] == colour[1] && image.rgb[i + 2] == colour[2];
  return count;
}

using Thumbnailer = PixbufTest;

// The thumbnailer loads through the incremental loader, whose bytes go to a
// private file: in the temporary folder, or in memory where there is none to
// write in.
TEST_F(Thumbnailer, MakesAThumbnailOfTheBlocks) {
  PIXBUF_REQUIRE_PROGRAMS("gdk-pixbuf-thumbnailer");
  const std::string in = scratch_.file("blocks.xwd");
  ASSERT_TRUE(writeXwd(in, fourBlocks(200, 120)));
  testsupport::writeFile(scratch_.file("not-a-folder"), std::vector<uint8_t>{1});
  const struct {
    const char* what;
    std::string tmpdir;  // empty: the test's own
  } cases[] = {
      {"the temporary folder", ""},
      {"a missing temporary folder", scratch_.file("missing")},
      {"a temporary folder that is a file", scratch_.file("not-a-folder")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = scratch_.file("thumbnail.png");
    std::vector<std::string> environment = loaderEnvironment();
    if (!c.tmpdir.empty())
      environment.push_back("TMPDIR=" + c.tmpdir);
    const Outcome made =
        runCommand({{"gdk-pixbuf-thumbnailer", "-s", "64", in, out}, environment}, 120);
    ASSERT_EQ(made.exitCode, 0) << made.error;
    RgbImage thumbnail;
    std::string detail;
    ASSERT_STATUS(xwdtool::readPng(out.c_str(), &thumbnail, &detail), statusOk) << detail;
    // The longer side scaled to 64, the shape kept.
    EXPECT_EQ(thumbnail.width, 64u);
    EXPECT_EQ(thumbnail.height, 38u);
    // Each block's middle keeps its colour.
    const uint32_t xs[2] = {16, 48}, ys[2] = {9, 28};
    for (int block = 0; block < 4; ++block) {
      const uint8_t* have = colourAt(thumbnail, xs[block % 2], ys[block / 2]);
      for (int c2 = 0; c2 < 3; ++c2)
        EXPECT_NEAR(have[c2], fourBlockColours[block][c2], 2) << "block " << block;
    }
    std::remove(out.c_str());
  }
}

// What eog needs to start as on a person's desktop, in folders of its own.
std::vector<std::string> desktopEnvironment(const TempDir& scratch, const std::string& display) {
  for (const char* folder : {"home", "config", "cache", "runtime"})
    mkdir(scratch.file(folder).c_str(), 0700);
  std::vector<std::string> variables = loaderEnvironment();
  for (const std::string& variable :
       {"DISPLAY=" + display, "HOME=" + scratch.file("home"),
        "XDG_CONFIG_HOME=" + scratch.file("config"), "XDG_CACHE_HOME=" + scratch.file("cache"),
        "XDG_RUNTIME_DIR=" + scratch.file("runtime"), std::string("GSETTINGS_BACKEND=memory"),
        std::string("GDK_BACKEND=x11"), std::string("NO_AT_BRIDGE=1")})
    variables.push_back(variable);
  return variables;
}

// True once a window named `title` exists on the display.
bool windowShown(const TempDir& scratch, const std::string& display, const std::string& title) {
  const std::string tree = scratch.file("tree.txt");
  const Outcome listed =
      runCommand({{"xwininfo", "-root", "-tree"}, {"DISPLAY=" + display}, tree}, 30);
  if (listed.exitCode != 0)
    return false;
  const std::vector<uint8_t> text = testsupport::readFile(tree);
  return std::string(text.begin(), text.end()).find("\"" + title + "\"") != std::string::npos;
}

// The screen as xwd dumps it, read by the tool.
RgbImage screenshot(const TempDir& scratch, const std::string& display) {
  const std::string shot = scratch.file("screen.xwd");
  const Outcome dumped =
      runCommand({{"xwd", "-root", "-silent", "-out", shot}, {"DISPLAY=" + display}}, 30);
  if (dumped.exitCode != 0)
    return {};
  return readWithTool(shot).image;
}

using ImageViewer = PixbufTest;

TEST_F(ImageViewer, EogShowsThePictureInItsWindow) {
  if (std::string(XWD_PIXBUF_PRELOAD) != "")
    GTEST_SKIP() << "an instrumented loader opens in eog only with the sanitizer's runtime "
                    "preloaded, and eog then hangs in its own start (libpeas, seen with ASan); the "
                    "default and valgrind builds run this test";
  PIXBUF_REQUIRE_PROGRAMS("eog", "dbus-run-session", "Xvfb", "xwd", "xwininfo");
  XDisplay display;
  ASSERT_TRUE(startXDisplay(800, 600, 24, &display)) << display.failure;
  const std::string picture = scratch_.file("blocks.xwd");
  ASSERT_TRUE(writeXwd(picture, fourBlocks(240, 160)));
  const std::vector<std::string> environment = desktopEnvironment(scratch_, display.name);

  // Each block is 120 x 80 pixels; most of each must be on the screen in its
  // own colour, which no part of eog's own window has.
  const size_t enough = 120 * 80 * 3 / 4;
  std::string seen = "eog never showed a window named blocks.xwd";
  for (int attempt = 0; attempt < 3; ++attempt) {
    const pid_t eog =
        startCommand({{"dbus-run-session", "--", "eog", "--new-instance", picture}, environment},
                     scratch_.file("eog.log"));
    ASSERT_GT(eog, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool shown = false;
    while (!shown && !commandEnded(eog) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      if (!windowShown(scratch_, display.name, "blocks.xwd"))
        continue;
      seen = "eog's window showed too few pixels of";
      const RgbImage screen = screenshot(scratch_, display.name);
      shown = true;
      for (int block = 0; block < 4; ++block) {
        const size_t count = pixelsOf(screen, fourBlockColours[block]);
        if (count < enough) {
          shown = false;
          seen = "eog's window showed " + std::to_string(count) + " pixels of block " +
                 std::to_string(block);
        }
      }
    }
    stopCommand(eog);
    if (shown)
      return;
    const std::vector<uint8_t> log = testsupport::readFile(scratch_.file("eog.log"));
    seen += "; eog said: " + std::string(log.begin(), log.end());
  }
  FAIL() << seen;
}

}  // namespace

}  // namespace pixbuftest
