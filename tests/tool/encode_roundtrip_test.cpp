// Saving with the tool's callbacks and loading back through the module and
// the tool's decoder: exact wherever the depth holds the image.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "case_names.h"
#include "expect_bytes.h"
#include "expect_status.h"
#include "module_under_test.h"
#include "palette_quantize.h"
#include "rgb565.h"
#include "tool_runner.h"
#include "xwd_encode.h"
#include "xwd_read.h"

namespace {

using testsupport::PrintTo;

using xwdpicture::RgbImage;

// An image of `colors` distinct colours (0: a full-colour one) spread over
// the pixels; with fit565 every colour is one that 5-6-5 holds.
RgbImage testImage(uint32_t width, uint32_t height, uint32_t colors, bool fit565 = false) {
  RgbImage image{width, height, {}};
  for (uint32_t i = 0; i < width * height; ++i) {
    const uint32_t k = colors ? (i * 7 + i / 3) % colors : i * 2654435761u >> 8;
    // Up to 256 colours differ in blue alone; beyond, green tells them apart.
    uint8_t red = uint8_t(k * 53 + 11), green = uint8_t(k >> 8 ^ k * 3), blue = uint8_t(255 - k);
    if (fit565) {
      red = xwdpicture::widen5(k & 31);
      green = xwdpicture::widen6(k >> 5 & 63);
      blue = xwdpicture::widen5(k >> 11 & 31);
    }
    image.rgb.insert(image.rgb.end(), {red, green, blue});
  }
  return image;
}

struct TripCase {
  int32_t formatCode;
  int32_t bits;
  uint32_t colors;  // 0: full colour
  bool fit565;
};
std::string caseName(const TripCase& c) {
  return "v" + std::to_string(c.formatCode == formatX11Dump ? 7 : 6) + "_" +
         std::to_string(c.bits) + "bits";
}

class RoundTrip : public testing::TestWithParam<TripCase> {};

// Several widths, for every way a row is padded; dithering changes nothing
// when no colour has to go.
TEST_P(RoundTrip, GivesBackTheImageExactly) {
  const TripCase c = GetParam();
  tooltest::ScratchDir dir;
  const std::string path = dir.path("trip.xwd");
  for (uint32_t width : {1u, 9u, 10u, 12u, 35u}) {
    const RgbImage image = testImage(width, 6, c.colors, c.fit565);
    for (bool dither : {false, true}) {
      xwdpicture::EncodeOptions options;
      options.formatCode = c.formatCode;
      options.bitsPerPixel = c.bits;
      options.dither = dither;
      ASSERT_STATUS(xwdpicture::encodeXwd(testmodule::module(), image, path.c_str(), options),
                    statusOk);
      RgbImage back;
      xwdtool::XwdInfo info;
      ASSERT_STATUS(xwdtool::decodeXwd(testmodule::module(), path.c_str(), &back, &info), statusOk)
          << "width " << width;
      EXPECT_EQ(info.formatCode, c.formatCode == formatX11Dump ? formatX11Dump : formatX10Dump);
      EXPECT_EQ(info.bitsPerPixel, c.bits);
      ASSERT_EQ(back.width, width);
      ASSERT_EQ(back.height, 6u);
      ASSERT_BYTES(back.rgb, image.rgb) << "width " << width << (dither ? " dithered" : "");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryDepth, RoundTrip,
    testing::Values(TripCase{formatX11Dump, 1, 2, false}, TripCase{formatX11Dump, 4, 16, false},
                    TripCase{formatX11Dump, 8, 256, false}, TripCase{formatX11Dump, 16, 0, true},
                    TripCase{formatX11Dump, 24, 0, false}, TripCase{formatX11Dump, 32, 0, false},
                    TripCase{formatX10Dump, 1, 2, false}, TripCase{formatX10Dump, 4, 16, false},
                    TripCase{formatX10Dump, 8, 256, false}),
    testsupport::CaseName());

// Version 7: 8 bits up to 256 colours, 32 above; version 6: the smallest exact
// depth, else 8.
TEST(DefaultDepth, FollowsTheNumberOfColours) {
  struct Case {
    uint32_t colors;
    bool fit565;
    int32_t version7, version6;
  };
  const Case cases[] = {
      {1, false, 8, 1},    {2, false, 8, 1},  {3, false, 8, 4},
      {16, false, 8, 4},   {17, false, 8, 8}, {256, false, 8, 8},
      {257, false, 32, 8}, {0, false, 32, 8}, {0, true, 32, 8},
  };
  for (const Case& c : cases) {
    const RgbImage image = testImage(40, 40, c.colors, c.fit565);
    std::vector<uint32_t> distinct;
    xwdpicture::distinctColors(image, 1u << 20, &distinct);
    if (c.colors) {
      ASSERT_EQ(distinct.size(), c.colors) << "fixture";
    }
    EXPECT_EQ(xwdpicture::defaultXwdDepth(image, formatX11Dump), c.version7) << c.colors;
    EXPECT_EQ(xwdpicture::defaultXwdDepth(image, formatX10Dump), c.version6) << c.colors;
  }
}

// Depths that cannot hold the image come back close, and within their limits.
TEST(LossyDepths, StayCloseToTheImage) {
  tooltest::ScratchDir dir;
  const std::string path = dir.path("lossy.xwd");
  const RgbImage image = testImage(64, 48, 0);
  struct Case {
    int32_t formatCode, bits;
    bool dither;
    size_t maxColors;
    int maxDifference;  // per component and pixel, 0: not checked
    double maxMean;     // mean absolute difference per component
  };
  const Case cases[] = {
      {formatX11Dump, 16, false, 1u << 16, 4, 2.5}, {formatX11Dump, 8, false, 256, 0, 15.0},
      {formatX11Dump, 8, true, 256, 0, 17.0},       {formatX10Dump, 4, true, 16, 0, 40.0},
      {formatX10Dump, 1, false, 2, 0, 110.0},
  };
  for (const Case& c : cases) {
    xwdpicture::EncodeOptions options;
    options.formatCode = c.formatCode;
    options.bitsPerPixel = c.bits;
    options.dither = c.dither;
    ASSERT_STATUS(xwdpicture::encodeXwd(testmodule::module(), image, path.c_str(), options),
                  statusOk);
    RgbImage back;
    ASSERT_STATUS(xwdtool::decodeXwd(testmodule::module(), path.c_str(), &back, nullptr), statusOk);
    ASSERT_EQ(back.rgb.size(), image.rgb.size());
    std::vector<uint32_t> distinct;
    xwdpicture::distinctColors(back, 1u << 20, &distinct);
    EXPECT_LE(distinct.size(), c.maxColors) << c.bits << " bits";
    double sum = 0;
    int worst = 0;
    for (size_t i = 0; i < image.rgb.size(); ++i) {
      const int difference = std::abs(int(image.rgb[i]) - int(back.rgb[i]));
      sum += difference;
      worst = std::max(worst, difference);
    }
    if (c.maxDifference) {
      EXPECT_LE(worst, c.maxDifference) << c.bits << " bits";
    }
    EXPECT_LT(sum / double(image.rgb.size()), c.maxMean) << c.bits << " bits";
  }
}

}  // namespace
