// The palette reduction behind saves at 1, 4 and 8 bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "case_names.h"
#include "expect_bytes.h"
#include "expect_status.h"
#include "palette_quantize.h"

namespace {

using xwdpicture::IndexedImage;
using xwdpicture::PaletteColor;
using xwdpicture::RgbImage;

RgbImage makeImage(uint32_t width, uint32_t height,
                   const std::function<PaletteColor(uint32_t, uint32_t)>& pixel) {
  RgbImage image{width, height, std::vector<uint8_t>(size_t(width) * height * 3)};
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const PaletteColor c = pixel(x, y);
      uint8_t* out = &image.rgb[(size_t(y) * width + x) * 3];
      out[0] = c.red;
      out[1] = c.green;
      out[2] = c.blue;
    }
  }
  return image;
}

// count distinct colours spread over a 32 x 32 image, each on several pixels.
RgbImage imageOfColors(uint32_t count) {
  return makeImage(32, 32, [count](uint32_t x, uint32_t y) {
    const uint32_t k = (y * 32 + x) % count;
    return PaletteColor{uint8_t(k * 37), uint8_t(k * 11 + k / 7), uint8_t(255 - k)};
  });
}

PaletteColor pixelOf(const RgbImage& image, size_t i) {
  return {image.rgb[3 * i], image.rgb[3 * i + 1], image.rgb[3 * i + 2]};
}

double meanAbsoluteError(const RgbImage& image, const IndexedImage& indexed) {
  double sum = 0;
  for (size_t i = 0; i < indexed.indices.size(); ++i) {
    const PaletteColor a = pixelOf(image, i), b = indexed.colors[indexed.indices[i]];
    sum += std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue);
  }
  return sum / (3.0 * double(indexed.indices.size()));
}

struct ExactCase {
  uint32_t colors;
  int32_t bits;
};

std::string caseName(const ExactCase& c) {
  return std::to_string(c.colors) + "_colours_at_" + std::to_string(c.bits) + "_bits";
}

using testsupport::PrintTo;

class ExactPalette : public testing::TestWithParam<ExactCase> {};

// An image with no more colours than the depth holds keeps every pixel.
TEST_P(ExactPalette, KeepsEveryPixel) {
  const RgbImage image = imageOfColors(GetParam().colors);
  for (bool dither : {false, true}) {
    IndexedImage indexed;
    ASSERT_STATUS(xwdpicture::quantizeImage(image, GetParam().bits, dither, &indexed), statusOk);
    EXPECT_EQ(indexed.colors.size(), GetParam().colors);
    ASSERT_EQ(indexed.indices.size(), 32u * 32u);
    for (size_t i = 0; i < indexed.indices.size(); ++i) {
      ASSERT_EQ(indexed.colors.at(indexed.indices[i]), pixelOf(image, i))
          << "pixel " << i << (dither ? " dithered" : "");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, ExactPalette,
                         testing::Values(ExactCase{1, 1}, ExactCase{2, 1}, ExactCase{2, 4},
                                         ExactCase{16, 4}, ExactCase{3, 8}, ExactCase{16, 8},
                                         ExactCase{256, 8}),
                         testsupport::CaseName());

// Large enough for the colour count to be cut into slices on several
// threads, whose places are renumbered in the index plane.
TEST(ExactPalette, KeepsEveryPixelOfALargeImage) {
  const RgbImage image = makeImage(2048, 1100, [](uint32_t x, uint32_t y) {
    const uint32_t k = (x / 16 + y * 3) % 200;
    return PaletteColor{uint8_t(k), uint8_t(255 - k), uint8_t(k * 7)};
  });
  IndexedImage indexed;
  ASSERT_STATUS(xwdpicture::quantizeImage(image, 8, false, &indexed), statusOk);
  EXPECT_EQ(indexed.colors.size(), 200u);
  ASSERT_EQ(indexed.indices.size(), size_t(2048) * 1100);
  for (size_t i = 0; i < indexed.indices.size(); ++i)
    ASSERT_EQ(indexed.colors.at(indexed.indices[i]), pixelOf(image, i)) << "pixel " << i;
}

TEST(ExactPalette, OrdersColoursDarkestFirst) {
  const RgbImage image = makeImage(4, 1, [](uint32_t x, uint32_t) {
    return x % 2 ? PaletteColor{250, 250, 250} : PaletteColor{10, 0, 30};
  });
  IndexedImage indexed;
  ASSERT_STATUS(xwdpicture::quantizeImage(image, 1, false, &indexed), statusOk);
  ASSERT_EQ(indexed.colors.size(), 2u);
  EXPECT_EQ(indexed.colors[0], (PaletteColor{10, 0, 30}));
  EXPECT_EQ(indexed.colors[1], (PaletteColor{250, 250, 250}));
  EXPECT_BYTES(indexed.indices, (std::vector<uint8_t>{0, 1, 0, 1}));
}

// A smooth image of 4096 colours: the palette is full and close to it.
TEST(MedianCut, ReducesManyColoursToAFullCloseMatch) {
  const RgbImage image = makeImage(64, 64, [](uint32_t x, uint32_t y) {
    return PaletteColor{uint8_t(x * 4), uint8_t(y * 4), uint8_t((x + y) * 2)};
  });
  struct Case {
    int32_t bits;
    size_t colors;
    double maxError;
  };
  for (const Case& c : {Case{4, 16, 20.0}, Case{8, 256, 6.0}}) {
    IndexedImage indexed;
    ASSERT_STATUS(xwdpicture::quantizeImage(image, c.bits, false, &indexed), statusOk);
    EXPECT_EQ(indexed.colors.size(), c.colors) << c.bits << " bits";
    for (uint8_t index : indexed.indices)
      ASSERT_LT(index, c.colors);
    EXPECT_LT(meanAbsoluteError(image, indexed), c.maxError) << c.bits << " bits";
  }
}

// A few heavy colours and many rare ones: the heavy ones stay as they are.
TEST(MedianCut, KeepsTheDominantColours) {
  const RgbImage image = makeImage(100, 100, [](uint32_t x, uint32_t y) {
    if (y < 45)
      return PaletteColor{200, 30, 30};
    if (y < 90)
      return PaletteColor{20, 40, 220};
    return PaletteColor{uint8_t(x * 2), uint8_t(y), uint8_t(x)};
  });
  IndexedImage indexed;
  ASSERT_STATUS(xwdpicture::quantizeImage(image, 4, false, &indexed), statusOk);
  EXPECT_EQ(indexed.colors.at(indexed.indices[0]), (PaletteColor{200, 30, 30}));
  EXPECT_EQ(indexed.colors.at(indexed.indices[50 * 100]), (PaletteColor{20, 40, 220}));
}

// The pruned search finds what a search of every entry finds, ties to the
// lower index included.
TEST(MapToPalette, MatchesTheNearestOfEveryEntry) {
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, uint8_t(seed >> 16); };
  for (size_t size : {1u, 2u, 7u, 16u, 255u, 256u}) {
    std::vector<PaletteColor> palette;
    for (size_t i = 0; i < size; ++i)
      palette.push_back({next(), next(), uint8_t(next() & 0xF0)});
    if (size > 2)
      palette[2] = palette[1];  // a tie
    const RgbImage image = makeImage(97, 61, [&next](uint32_t, uint32_t) {
      return PaletteColor{next(), next(), next()};
    });
    std::vector<uint8_t> indices;
    ASSERT_STATUS(xwdpicture::mapToPalette(image, palette, false, &indices), statusOk);
    for (size_t p = 0; p < indices.size(); ++p) {
      const PaletteColor c = pixelOf(image, p);
      size_t best = 0;
      int bestDistance = INT32_MAX;
      for (size_t i = 0; i < palette.size(); ++i) {
        const int dr = c.red - palette[i].red, dg = c.green - palette[i].green,
                  db = c.blue - palette[i].blue;
        if (dr * dr + dg * dg + db * db < bestDistance) {
          bestDistance = dr * dr + dg * dg + db * db;
          best = i;
        }
      }
      ASSERT_EQ(indices[p], best) << "pixel " << p << " of a palette of " << size;
    }
  }
}

// A grey ramp over 256 columns at 1 bit.
RgbImage greyRamp() {
  return makeImage(256, 32, [](uint32_t x, uint32_t) {
    return PaletteColor{uint8_t(x), uint8_t(x), uint8_t(x)};
  });
}

// The share of white pixels in columns [from, from + 32).
double whiteShare(const IndexedImage& indexed, uint32_t from) {
  uint32_t white = 0;
  for (uint32_t y = 0; y < 32; ++y) {
    for (uint32_t x = from; x < from + 32; ++x)
      white += indexed.indices[y * 256 + x];
  }
  return white / (32.0 * 32.0);
}

TEST(OneBit, ThresholdsByBrightnessWithoutDithering) {
  IndexedImage indexed;
  ASSERT_STATUS(xwdpicture::quantizeImage(greyRamp(), 1, false, &indexed), statusOk);
  ASSERT_EQ(indexed.colors, (std::vector<PaletteColor>{{0, 0, 0}, {255, 255, 255}}));
  for (uint32_t x = 0; x < 256; ++x) {
    ASSERT_EQ(indexed.indices[x], x >= 128 ? 1 : 0) << "column " << x;
    ASSERT_EQ(indexed.indices[31 * 256 + x], indexed.indices[x]) << "column " << x;
  }
  // Brightness, not any one channel: saturated blue is dark, yellow light.
  const RgbImage colours = makeImage(3, 1, [](uint32_t x, uint32_t) {
    return x == 0   ? PaletteColor{0, 0, 255}
           : x == 1 ? PaletteColor{255, 255, 0}
                    : PaletteColor{255, 0, 0};
  });
  ASSERT_STATUS(xwdpicture::quantizeImage(colours, 1, false, &indexed), statusOk);
  EXPECT_BYTES(indexed.indices, (std::vector<uint8_t>{0, 1, 0}));
}

// Error diffusion keeps the local brightness where a threshold cannot.
TEST(Dithering, KeepsLocalBrightnessAtOneBit) {
  IndexedImage plain, dithered;
  ASSERT_STATUS(xwdpicture::quantizeImage(greyRamp(), 1, false, &plain), statusOk);
  ASSERT_STATUS(xwdpicture::quantizeImage(greyRamp(), 1, true, &dithered), statusOk);
  for (uint32_t from = 0; from < 256; from += 32) {
    const double expected = (from + 15.5) / 255.0;
    EXPECT_NEAR(whiteShare(dithered, from), expected, 0.05) << "columns from " << from;
  }
  EXPECT_EQ(whiteShare(plain, 32), 0.0);
  EXPECT_EQ(whiteShare(plain, 192), 1.0);
}

TEST(Dithering, TracksBlockAveragesBetterAtFourBits) {
  const RgbImage image = makeImage(128, 128, [](uint32_t x, uint32_t y) {
    return PaletteColor{uint8_t(x * 2), uint8_t(y * 2), uint8_t(128 + (x ^ y) % 64)};
  });
  // Mean absolute difference of 8 x 8 block averages, original against result.
  auto blockError = [&image](const IndexedImage& indexed) {
    double total = 0;
    for (uint32_t by = 0; by < 128; by += 8) {
      for (uint32_t bx = 0; bx < 128; bx += 8) {
        double diff[3] = {0, 0, 0};
        for (uint32_t y = by; y < by + 8; ++y) {
          for (uint32_t x = bx; x < bx + 8; ++x) {
            const size_t i = size_t(y) * 128 + x;
            const PaletteColor a = pixelOf(image, i), b = indexed.colors[indexed.indices[i]];
            diff[0] += a.red - b.red;
            diff[1] += a.green - b.green;
            diff[2] += a.blue - b.blue;
          }
        }
        total += (std::abs(diff[0]) + std::abs(diff[1]) + std::abs(diff[2])) / 64.0;
      }
    }
    return total / (16.0 * 16.0 * 3.0);
  };
  IndexedImage plain, dithered;
  ASSERT_STATUS(xwdpicture::quantizeImage(image, 4, false, &plain), statusOk);
  ASSERT_STATUS(xwdpicture::quantizeImage(image, 4, true, &dithered), statusOk);
  EXPECT_EQ(dithered.colors, plain.colors);
  EXPECT_LT(blockError(dithered), blockError(plain) / 2);
}

// At 8 bits the dithered result of a smooth image of 4096 colours is a full
// palette, every index in it, and close pixel by pixel.
TEST(Dithering, StaysCloseAtEightBits) {
  const RgbImage image = makeImage(64, 64, [](uint32_t x, uint32_t y) {
    return PaletteColor{uint8_t(x * 4), uint8_t(y * 4), uint8_t((x + y) * 2)};
  });
  IndexedImage dithered;
  ASSERT_STATUS(xwdpicture::quantizeImage(image, 8, true, &dithered), statusOk);
  ASSERT_EQ(dithered.colors.size(), 256u);
  ASSERT_EQ(dithered.indices.size(), 64u * 64u);
  for (uint8_t index : dithered.indices)
    ASSERT_LT(index, dithered.colors.size());
  EXPECT_LT(meanAbsoluteError(image, dithered), 8.0);
}

// Error that no palette colour can pay back (white, brighter than every
// entry) does not spill far into the flat grey beside it, which the palette
// holds exactly: carried on whole, it would turn the grey's first columns
// into the brightest entry, 64 levels off.
TEST(Dithering, KeepsUnpayableErrorOutOfAFlatNeighbour) {
  std::vector<PaletteColor> palette;
  for (int grey = 0; grey <= 128; grey += 4)
    palette.push_back({uint8_t(grey), uint8_t(grey), uint8_t(grey)});
  const RgbImage image = makeImage(64, 16, [](uint32_t x, uint32_t) {
    return x < 32 ? PaletteColor{255, 255, 255} : PaletteColor{64, 64, 64};
  });
  std::vector<uint8_t> indices;
  ASSERT_STATUS(xwdpicture::mapToPalette(image, palette, true, &indices), statusOk);
  ASSERT_EQ(indices.size(), 64u * 16u);
  for (uint32_t y = 0; y < 16; ++y) {
    for (uint32_t x = 32; x < 64; ++x) {
      const int grey = palette.at(indices[y * 64 + x]).red;
      ASSERT_LE(std::abs(grey - 64), 24) << "pixel " << x << ", " << y;
    }
  }
}

TEST(Quantize, RefusesOtherDepthsAndBrokenImages) {
  IndexedImage indexed;
  EXPECT_STATUS(xwdpicture::quantizeImage(imageOfColors(2), 2, false, &indexed),
                statusBadBitsPerPixel);
  EXPECT_STATUS(xwdpicture::quantizeImage(imageOfColors(2), 16, false, &indexed),
                statusBadBitsPerPixel);
  RgbImage broken = imageOfColors(2);
  broken.rgb.pop_back();
  EXPECT_STATUS(xwdpicture::quantizeImage(broken, 8, false, &indexed), statusBadFormat);
}

}  // namespace
