// No silent loss: a conversion that cannot keep every colour says so in one
// warning line, and one that keeps them all says nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_names.h"
#include "tool_fixtures.h"
#include "tool_runner.h"

namespace {

using testsupport::PrintTo;

struct LossCase {
  const char* name;
  xwdpicture::RgbImage image;
  std::vector<std::string> options;
  const char* out;
  const char* warning;  // after "OUT: "; "" for none
};

// 32 x 16 pixels of `count` colours (at most 512).
xwdpicture::RgbImage coloursOf(uint32_t count) {
  std::vector<uint32_t> pixels;
  for (uint32_t k = 0; k < 32 * 16; ++k)
    pixels.push_back((k % count & 0xFF) << 16 | (k % count >> 8) << 8 | 0x40);
  return tooltest::makeRgb(32, 16, pixels);
}

const xwdpicture::RgbImage redAndBlue = tooltest::makeRgb(2, 1, {0xFF0000, 0x0000FF});
const xwdpicture::RgbImage greys = tooltest::makeRgb(3, 1, {0x000000, 0x808080, 0xFFFFFF});
const xwdpicture::RgbImage blackAndWhite = tooltest::makeRgb(2, 1, {0x000000, 0xFFFFFF});

class ColourLoss : public testing::TestWithParam<LossCase> {};

TEST_P(ColourLoss, IsToldInOneWarning) {
  const LossCase& c = GetParam();
  tooltest::ScratchDir dir;
  ASSERT_TRUE(tooltest::savePng(dir.path("in.png"), c.image));
  std::vector<std::string> args{"convert"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  args.insert(args.end(), {dir.path("in.png"), dir.path(c.out)});
  const auto run = tooltest::runTool(args);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The whole text is compared, so a second warning or a stray line fails as well.
  EXPECT_EQ(run.err,
            *c.warning ? "xwdtool: warning: " + dir.path(c.out) + ": " + c.warning + "\n" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ColourLoss,
    testing::Values(
        LossCase{"version_6_of_many_colours",
                 coloursOf(300),
                 {"--xwd-version", "6"},
                 "o.xwd",
                 "more than 256 colours: reduced to a palette of 256 at 8 bits a pixel"},
        LossCase{"palette_of_16",
                 coloursOf(17),
                 {"--bits", "4", "--dither"},
                 "o.xwd",
                 "more than 16 colours: reduced to a palette of 16 (error-diffused) at 4 bits a "
                 "pixel"},
        LossCase{"one_bit",
                 greys,
                 {"--bits", "1"},
                 "o.xwd",
                 "more than 2 colours: reduced to black and white at 1 bit a pixel"},
        LossCase{"grey_levels",
                 redAndBlue,
                 {},
                 "o.pgm",
                 "colours turned into grey levels (PGM holds no colour)"},
        LossCase{"black_and_white",
                 greys,
                 {},
                 "o.pbm",
                 "reduced to black and white (PBM holds nothing else)"},
        LossCase{"palette_that_fits", coloursOf(256), {"--bits", "8"}, "o.xwd", ""},
        LossCase{"two_colours_at_one_bit", redAndBlue, {"--bits", "1"}, "o.xwd", ""},
        LossCase{"version_6_exact", coloursOf(16), {"--xwd-version", "6"}, "o.xwd", ""},
        LossCase{"grey_as_pgm", greys, {}, "o.pgm", ""},
        LossCase{"bits_as_pbm", blackAndWhite, {}, "o.pbm", ""},
        LossCase{"true_colour", coloursOf(300), {"--bits", "32"}, "o.xwd", ""}),
    testsupport::CaseName());

}  // namespace
