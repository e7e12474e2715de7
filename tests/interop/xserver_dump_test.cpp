// Dumps of a real X server, at every depth and visual class it offers, read
// back against the colours painted on its screen: the root and one window,
// each dumped by xwd as ZPixmap and as XYPixmap.
#include <set>

#include <gtest/gtest.h>

#include "case_names.h"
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

// Short names keep each row of the table on one line.
constexpr Outcome exact = Outcome::exact, close = Outcome::close, wrong = Outcome::wrong,
                  refused = Outcome::refused;

// A component the visual widened from fewer bits may be 2 off.
constexpr int tolerance = 2;

// One screen to start and what each reader is expected to make of its dumps. Outcomes of `wrong`
// and `refused` are expectations like the others, so a peer that begins to read such a dump fails
// the case until its row is changed.
struct ScreenCase {
  const char* name;
  int depth;
  int visualClass;  // X's numbers: 0 StaticGray ... 5 DirectColor
  Precision precision;
  Outcome tool;  // every dump, root and window, ZPixmap and XYPixmap
  // Each peer's reading of the root dump: ZPixmap, then XYPixmap.
  Outcome peerZ[4], peerXY[4];
};

// The expected picture is made with the precision of the case. PseudoColor and DirectColor rows
// use `full` even at depth 8 or 15, because their pixels index a colormap whose entries are not
// limited to the pixel's few bits; TrueColor at depth 15 uses rgb555.
constexpr Precision full{}, grey{true}, cube332{false, 3, 3, 2}, rgb555{false, 5, 5, 5},
    rgb565{false, 5, 6, 5};

// clang-format off
const ScreenCase screenCases[] = {
    // name, depth, class, precision, tool,
    // {xwdtopnm, ImageMagick, GraphicsMagick, FFmpeg} on ZPixmap, then on XYPixmap
    {"depth8_StaticGray", 8, 0, grey, exact, {exact, refused, refused, wrong}, {refused, exact, refused, refused}},
    {"depth8_GrayScale", 8, 1, grey, exact, {exact, refused, refused, wrong}, {refused, exact, refused, refused}},
    {"depth8_StaticColor", 8, 2, cube332, exact, {exact, wrong, wrong, exact}, {refused, wrong, refused, refused}},
    {"depth8_PseudoColor", 8, 3, full, exact, {exact, exact, exact, exact}, {refused, exact, refused, refused}},
    {"depth8_TrueColor", 8, 4, cube332, exact, {close, refused, refused, refused}, {refused, refused, refused, refused}},
    {"depth8_DirectColor", 8, 5, full, exact, {exact, refused, refused, refused}, {refused, refused, refused, refused}},
    {"depth15_TrueColor", 15, 4, rgb555, exact, {close, exact, exact, exact}, {refused, refused, refused, refused}},
    {"depth15_DirectColor", 15, 5, full, exact, {wrong, exact, exact, wrong}, {refused, refused, refused, refused}},
    {"depth16_TrueColor", 16, 4, rgb565, exact, {close, exact, exact, exact}, {refused, refused, refused, refused}},
    {"depth16_DirectColor", 16, 5, full, exact, {wrong, exact, exact, wrong}, {refused, refused, refused, refused}},
    {"depth24_TrueColor", 24, 4, full, exact, {exact, exact, exact, exact}, {refused, refused, refused, refused}},
    {"depth24_DirectColor", 24, 5, full, exact, {wrong, exact, exact, wrong}, {refused, refused, refused, refused}},
    {"depth30_TrueColor", 30, 4, full, close, {close, close, close, refused}, {refused, refused, refused, refused}},
    {"depth30_DirectColor", 30, 5, full, exact, {wrong, close, close, refused}, {refused, refused, refused, refused}},
};
// clang-format on

struct Dump {
  const char* what;
  bool window;  // of logo window A, border included; else the root
  bool planes;  // XYPixmap; else ZPixmap
};
// The order matters: the test takes entries 0 and 1 as the root dumps for the peers, and pairs
// each XYPixmap at 1 and 3 with the ZPixmap just before it.
constexpr Dump dumps[] = {{"root ZPixmap", false, false},
                          {"root XYPixmap", false, true},
                          {"window ZPixmap", true, false},
                          {"window XYPixmap", true, true}};

class XServerDump : public testing::TestWithParam<ScreenCase> {};

// Paints the root, opens the logo windows, takes all four dumps and stops the clients before any
// decoding. The truth is computed from what was painted, not from a dump, so an error shared by
// all the readers would still show.
TEST_P(XServerDump, ReadsThePaintedScreen) {
  INTEROP_REQUIRE("Xvfb", "xsetroot", "xlogo", "xwininfo", "xwd", "xwdtopnm",
                  interop::imageMagick(), "gm", "ffmpeg");
  const ScreenCase& c = GetParam();
  interop::TempDir scratch;
  ASSERT_TRUE(scratch.ok());
  interop::XvfbServer server({interop::screenWidth, interop::screenHeight, c.depth, c.visualClass});
  ASSERT_TRUE(server.running()) << server.failure();
  const std::string& display = server.display();
  ASSERT_EQ(interop::paintRoot(display, scratch), "");
  std::string failure;
  // A failure here leaves the text in `failure`, which keeps the dump loop from running at all.
  const std::vector<pid_t> clients = interop::startLogoWindows(display, scratch, &failure);
  const std::string window = interop::windowId(display, interop::logoWindows[0].name, scratch);
  std::string files[4];
  // Ends at the first failed dump, so `failure` keeps that complaint and is not overwritten by a
  // later success.
  for (size_t k = 0; k < 4 && failure.empty(); ++k) {
    std::vector<std::string> options = {"-id", window};
    if (!dumps[k].window)
      options = {"-root"};
    if (dumps[k].planes)
      options.push_back("-xy");
    files[k] = scratch.file("dump" + std::to_string(k) + ".xwd");
    failure = interop::runXwd(display, options, files[k]);
  }
  // The clients are stopped before the assertions on the dumps, because a failing ASSERT returns
  // from the test and would leave them running.
  for (pid_t client : clients)
    interop::stopProcess(client);
  ASSERT_EQ(failure, "");
  ASSERT_NE(window, "");

  const RgbImage screen = interop::paintedImage(interop::paintedLabels(true), c.precision);
  const interop::LogoWindow& a = interop::logoWindows[0];
  // xwd includes a window's border in its dump, so the part cut from the screen uses the outer
  // size.
  const RgbImage windowPart = interop::crop(screen, uint32_t(a.x), uint32_t(a.y),
                                            uint32_t(a.outerWidth()), uint32_t(a.outerHeight()));
  interop::ReadResult mine[4];
  for (size_t k = 0; k < 4; ++k) {
    mine[k] = interop::readXwd(Reader::module, files[k], scratch);
    const RgbImage& truth = dumps[k].window ? windowPart : screen;
    // Comparing the names rather than the values makes a failure read "close" against "exact".
    EXPECT_STREQ(interop::outcomeName(interop::compareImages(mine[k].image, truth, tolerance)),
                 interop::outcomeName(c.tool))
        << dumps[k].what << ": "
        << (mine[k].image.rgb.empty() ? mine[k].error : interop::worstPixel(mine[k].image, truth));
    EXPECT_EQ(mine[k].report.undescribedPixels, 0u) << dumps[k].what;
    // xwd writes "xwdump" as the name of a window that has none, as with the root here.
    EXPECT_STREQ(mine[k].header.windowName, dumps[k].window ? a.name : "xwdump") << dumps[k].what;
  }
  // The two layouts of one picture hold the same pixels.
  for (size_t k : {1, 3})
    EXPECT_EQ(interop::compareImages(mine[k].image, mine[k - 1].image, 0), Outcome::exact)
        << dumps[k].what << " against " << dumps[k - 1].what << ": "
        << interop::worstPixel(mine[k].image, mine[k - 1].image);

  // The peers read only the root dumps, each held against the same screen picture and tolerance as
  // the module's own reading.
  interop::expectPeerOutcomes(files[0], screen, tolerance, c.peerZ, scratch, dumps[0].what);
  interop::expectPeerOutcomes(files[1], screen, tolerance, c.peerXY, scratch, dumps[1].what);
}

// Each row of screenCases becomes a test of its own, with its own server.
INSTANTIATE_TEST_SUITE_P(Screens, XServerDump, testing::ValuesIn(screenCases),
                         testsupport::CaseName());

// The cases cover every visual class the server offers at each screen depth.
TEST(XServerVisuals, EveryClassOfferedIsACase) {
  INTEROP_REQUIRE("Xvfb", "xdpyinfo");
  interop::TempDir scratch;
  ASSERT_TRUE(scratch.ok());
  // These are the depths that occur in screenCases; a row at a new depth has to be added here too,
  // or its class goes unchecked.
  for (int depth : {8, 15, 16, 24, 30}) {
    // The class is -1, none of X's numbers 0 to 5, as this test asks what is offered rather than
    // choosing one.
    interop::XvfbServer server({interop::screenWidth, interop::screenHeight, depth, -1});
    ASSERT_TRUE(server.running()) << server.failure();
    std::set<int> offered, tested;
    // A server can list several visuals of one class, and visuals of depths other than the
    // screen's. The depth test drops the latter and the set merges the former.
    for (const interop::VisualInfo& visual : interop::screenVisuals(server.display(), scratch))
      if (visual.depth == depth)
        offered.insert(visual.visualClass);
    for (const ScreenCase& c : screenCases)
      if (c.depth == depth)
        tested.insert(c.visualClass);
    // Equality works both ways: an offered class without a row fails, and so does a row whose
    // class is not offered. At depth 24 both sets must be {4, 5}. A visual whose class name was
    // not recognised counts as -1 and fails as well.
    EXPECT_EQ(offered, tested) << "depth " << depth;
  }
}

}  // namespace
