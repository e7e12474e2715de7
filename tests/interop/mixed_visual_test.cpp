// Root dumps of a screen whose windows are in other visuals than the root's:
// xwud shows an 8-colour image in a visual it is told, over the painted root
// pattern. xwd then writes the whole screen as 24-bit colour through each
// window's own colormap, as ZPixmap and as XYPixmap, which are the files the
// tool has to read right.
#include <gtest/gtest.h>

#include "case_names.h"
#include "expect_status.h"
#include "painted_screen.h"
#include "peer_images.h"
#include "peer_programs.h"
#include "x_clients.h"
#include "xvfb_server.h"

namespace {

using testsupport::PrintTo;

using interop::Outcome;
using interop::Precision;
using interop::Reader;
using interop::RgbImage;

constexpr Outcome exact = Outcome::exact;
constexpr int tolerance = 2;
constexpr uint32_t imageWidth = 13, imageHeight = 6;
// The 32-bit TrueColor visual, found by its depth: its id differs by screen.
constexpr const char* depth32 = "depth 32";

struct ViewerPlace {
  const char* visual;  // xwud's -vis, or depth32
  int x, y;
  int depth, visualClass;  // of its window dump
};

struct MixedCase {
  const char* name;
  int depth;
  int rootClass;
  Precision rootPrecision;
  std::vector<ViewerPlace> viewers;
  // xwd writes the raw pixel values of an 8-bit TrueColor root instead of
  // their colours: pixel p as the colour (0, 0, p).
  bool rootAsPixels;
  Outcome peers[4];  // xwdtopnm, ImageMagick, GraphicsMagick, FFmpeg on the root dump
};

constexpr Precision full{}, grey{true};

// clang-format off
const MixedCase mixedCases[] = {
    {"depth8_DirectColor_root", 8, 5, full, {{"PseudoColor", 5, 7, 8, 3}}, false,
     {exact, exact, exact, exact}},
    {"depth8_StaticGray_root", 8, 0, grey, {{"PseudoColor", 5, 7, 8, 3}}, false,
     {exact, exact, exact, exact}},
    {"depth8_TrueColor_root", 8, 4, full, {{"PseudoColor", 5, 7, 8, 3}}, true,
     {exact, exact, exact, exact}},
    {"depth24_TrueColor_root", 24, 4, full,
     {{"DirectColor", 5, 7, 24, 5}, {depth32, 30, 20, 32, 4}}, false,
     {exact, exact, exact, exact}},
};
// clang-format on

// The 8-bit TrueColor visual's pixel of a colour: red in the low 3 bits,
// green in the next 3, blue in the top 2.
uint8_t trueColour332Pixel(const interop::Colour& c) {
  return uint8_t(interop::nearestLevel(c.r, 3) | interop::nearestLevel(c.g, 3) << 3 |
                 interop::nearestLevel(c.b, 2) << 6);
}

// The screen as it should read: the root pattern, and the image in each
// viewer's window.
RgbImage screenTruth(const MixedCase& c, const RgbImage& image) {
  RgbImage screen{interop::screenWidth, interop::screenHeight, {}};
  for (int label : interop::paintedLabels(false)) {
    const interop::Colour& painted = interop::painted[size_t(label)];
    const interop::Colour shown = interop::shownColour(painted, c.rootPrecision);
    if (c.rootAsPixels)
      screen.rgb.insert(screen.rgb.end(), {0, 0, trueColour332Pixel(painted)});
    else
      screen.rgb.insert(screen.rgb.end(), {shown.r, shown.g, shown.b});
  }
  for (const ViewerPlace& v : c.viewers)
    for (uint32_t y = 0; y < image.height; ++y)
      std::copy_n(
          image.rgb.begin() + std::ptrdiff_t(size_t(y) * image.width * 3), image.width * 3,
          screen.rgb.begin() + std::ptrdiff_t(((size_t(v.y) + y) * screen.width + v.x) * 3));
  return screen;
}

std::string visualOption(const ViewerPlace& v, const std::string& display,
                         const interop::TempDir& scratch) {
  if (std::string(v.visual) != depth32)
    return v.visual;
  for (const interop::VisualInfo& visual : interop::screenVisuals(display, scratch))
    if (visual.depth == 32 && visual.visualClass == 4)
      return visual.id;
  return "";
}

class MixedVisualDump : public testing::TestWithParam<MixedCase> {};

TEST_P(MixedVisualDump, ReadsEveryWindowInItsOwnVisual) {
  INTEROP_REQUIRE("Xvfb", "xsetroot", "xwud", "xwininfo", "xwd", "xdpyinfo", "pnmtoxwd", "xwdtopnm",
                  interop::imageMagick(), "gm", "ffmpeg");
  const MixedCase& c = GetParam();
  interop::TempDir scratch;
  ASSERT_TRUE(scratch.ok());
  const RgbImage image = interop::cornerColourSource(imageWidth, imageHeight);
  const std::string source = scratch.file("image.ppm"), shown = scratch.file("image.xwd");
  ASSERT_TRUE(interop::writeNetpbm(source, image, xwdtool::PnmKind::ppm));
  ASSERT_EQ(interop::runProgram({{"pnmtoxwd", source}, "", shown}).exitCode, 0);

  interop::XvfbServer server({interop::screenWidth, interop::screenHeight, c.depth, c.rootClass});
  ASSERT_TRUE(server.running()) << server.failure();
  const std::string& display = server.display();
  ASSERT_EQ(interop::paintRoot(display, scratch), "");
  std::vector<interop::Viewer> viewers;
  for (const ViewerPlace& v : c.viewers) {
    const std::string visual = visualOption(v, display, scratch);
    ASSERT_NE(visual, "") << "no visual " << v.visual;
    viewers.push_back(interop::startXwud(display, shown, v.x, v.y, visual, scratch));
  }
  std::vector<interop::ReadResult> windows;
  for (const interop::Viewer& viewer : viewers)
    windows.push_back(interop::captureViewer(display, viewer, scratch));
  const std::string root = scratch.file("root.xwd"), rootPlanes = scratch.file("root-xy.xwd");
  std::string failure = interop::runXwd(display, {"-root"}, root);
  if (failure.empty())
    failure = interop::runXwd(display, {"-root", "-xy"}, rootPlanes);
  for (const interop::Viewer& viewer : viewers)
    if (viewer.pid != 0)
      interop::stopProcess(viewer.pid);
  ASSERT_EQ(failure, "");

  // Each window alone, dumped in its own visual.
  for (size_t k = 0; k < windows.size(); ++k) {
    const ViewerPlace& v = c.viewers[k];
    EXPECT_EQ(interop::compareImages(windows[k].image, image, 0), Outcome::exact)
        << v.visual << " window: "
        << (windows[k].image.rgb.empty() ? windows[k].error
                                         : interop::worstPixel(windows[k].image, image));
    EXPECT_EQ(windows[k].header.depth, uint32_t(v.depth)) << v.visual;
    EXPECT_EQ(windows[k].header.visualClass, uint32_t(v.visualClass)) << v.visual;
  }

  // The screen: xwd's several-visual form, 24-bit pixels 3 bytes apart in
  // rows of 4 bytes a pixel.
  const interop::ReadResult mine = interop::readXwd(Reader::module, root, scratch);
  ASSERT_STATUS(mine.status, statusOk) << mine.error;
  EXPECT_EQ(mine.header.depth, 24u);
  EXPECT_EQ(mine.header.bitsPerPixel, 24u);
  EXPECT_EQ(mine.header.bytesPerLine, 4u * interop::screenWidth);
  EXPECT_EQ(mine.header.visualClass, 5u);
  EXPECT_EQ(mine.header.colorCount, 256u);
  const RgbImage truth = screenTruth(c, image);
  EXPECT_EQ(interop::compareImages(mine.image, truth, 0), Outcome::exact)
      << interop::worstPixel(mine.image, truth);
  EXPECT_EQ(mine.report.undescribedPixels, 0u);
  // The same screen as planes: an XYPixmap that says bits_per_pixel 24.
  const interop::ReadResult planes = interop::readXwd(Reader::module, rootPlanes, scratch);
  EXPECT_EQ(planes.header.layout, uint32_t(xwdPictureLayoutXYPixmap));
  EXPECT_EQ(planes.header.bitsPerPixel, 24u);
  EXPECT_EQ(interop::compareImages(planes.image, mine.image, 0), Outcome::exact)
      << "XYPixmap against ZPixmap: "
      << (planes.image.rgb.empty() ? planes.error : interop::worstPixel(planes.image, mine.image));

  if (c.rootAsPixels) {
    // The X server as the oracle: xwud shows the dump on a 24-bit screen as
    // the tool reads it.
    interop::XvfbServer oracle({96, 64, 24, 4});
    ASSERT_TRUE(oracle.running()) << oracle.failure();
    const interop::ReadResult xShown = interop::showWithXwud(oracle, root, scratch);
    EXPECT_EQ(interop::compareImages(xShown.image, mine.image, 0), Outcome::exact)
        << (xShown.image.rgb.empty() ? xShown.error
                                     : interop::worstPixel(xShown.image, mine.image));
  }

  interop::expectPeerOutcomes(root, truth, tolerance, c.peers, scratch);
}

INSTANTIATE_TEST_SUITE_P(Screens, MixedVisualDump, testing::ValuesIn(mixedCases),
                         testsupport::CaseName());

// A screen 100 pixels wide: xwd's several-visual XYPixmap pads each plane row
// to its bitmap_pad of 8, 13 bytes, not the 16 of 32-bit padding. The tool
// reads it pixel for pixel as the ZPixmap dump of the same screen, and so
// does ImageMagick.
TEST(MixedVisualPlanes, RowsPaddedTo8BitsReadAsTheZPixmapDump) {
  INTEROP_REQUIRE("Xvfb", "xsetroot", "xwud", "xwininfo", "xwd", "pnmtoxwd",
                  interop::imageMagick());
  interop::TempDir scratch;
  ASSERT_TRUE(scratch.ok());
  const RgbImage image = interop::cornerColourSource(imageWidth, imageHeight);
  const std::string source = scratch.file("image.ppm"), shown = scratch.file("image.xwd");
  ASSERT_TRUE(interop::writeNetpbm(source, image, xwdtool::PnmKind::ppm));
  ASSERT_EQ(interop::runProgram({{"pnmtoxwd", source}, "", shown}).exitCode, 0);
  interop::XvfbServer server({100, 40, 24, 4});
  ASSERT_TRUE(server.running()) << server.failure();
  const std::string& display = server.display();
  ASSERT_EQ(interop::runProgram({{"xsetroot", "-solid", "#336699"}, "", "", display}).exitCode, 0);
  const interop::Viewer viewer = interop::startXwud(display, shown, 10, 5, "DirectColor", scratch);
  const std::string root = scratch.file("root.xwd"), rootPlanes = scratch.file("root-xy.xwd");
  std::string failure = viewer.error;
  if (failure.empty())
    failure = interop::runXwd(display, {"-root"}, root);
  if (failure.empty())
    failure = interop::runXwd(display, {"-root", "-xy"}, rootPlanes);
  if (viewer.pid != 0)
    interop::stopProcess(viewer.pid);
  ASSERT_EQ(failure, "");

  const interop::ReadResult z = interop::readXwd(Reader::module, root, scratch);
  ASSERT_STATUS(z.status, statusOk) << z.error;
  EXPECT_EQ(
      interop::compareImages(interop::crop(z.image, 10, 5, imageWidth, imageHeight), image, 0),
      exact)
      << "the window in the ZPixmap dump";
  const interop::ReadResult planes = interop::readXwd(Reader::module, rootPlanes, scratch);
  EXPECT_EQ(planes.header.layout, uint32_t(xwdPictureLayoutXYPixmap));
  EXPECT_EQ(planes.header.width, 100u);
  EXPECT_EQ(planes.header.bitmapPad, 8u);
  EXPECT_EQ(planes.header.bytesPerLine, 13u);
  EXPECT_EQ(interop::compareImages(planes.image, z.image, 0), exact)
      << (planes.image.rgb.empty() ? planes.error : interop::worstPixel(planes.image, z.image));
  const interop::ReadResult theirs = interop::readXwd(Reader::imageMagick, rootPlanes, scratch);
  EXPECT_EQ(interop::compareImages(theirs.image, z.image, 0), exact)
      << "ImageMagick: "
      << (theirs.image.rgb.empty() ? theirs.error : interop::worstPixel(theirs.image, z.image));
}

}  // namespace
