// The PNG reader gives the picture the pixels make, however the file stores
// them: interlaced or not, 16-bit samples, grey, a palette, alpha (composited
// onto black, round(c x a / 255)). Files are written here with libpng's own
// writer; the pictures they must give are computed from the pixels.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "case_names.h"
#include "png_io.h"
#include "pnm_io.h"
#include "tool_fixtures.h"
#include "tool_runner.h"

namespace {

using testsupport::PrintTo;

constexpr uint32_t width = 13, height = 11;  // every Adam7 pass has pixels

uint8_t sampleAt(uint32_t x, uint32_t y, int k) {
  return uint8_t((x * 37 + y * 91 + uint32_t(k) * 53 + x * y * 7) & 0xFF);
}
uint8_t alphaAt(uint32_t x, uint32_t y) {
  return uint8_t((x * 29 + y * 17) % 4 == 0 ? 255 : (x * 11 + y * 61) & 0xFF);
}

struct StorageCase {
  const char* name;
  int colourType;
  int bitDepth;
  bool interlaced;
  bool sRgbChunk;  // 16-bit samples are read as sRGB only when the file says so
};

// The file's rows, 8 bits a sample or 16 (the 8-bit value times 257).
std::vector<uint8_t> rowOf(const StorageCase& c, uint32_t y) {
  std::vector<uint8_t> row;
  const int channels = c.colourType == PNG_COLOR_TYPE_RGB          ? 3
                       : c.colourType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                       : c.colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                   : 1;
  for (uint32_t x = 0; x < width; ++x)
    for (int k = 0; k < channels; ++k) {
      const bool alpha = (c.colourType & PNG_COLOR_MASK_ALPHA) != 0 && k == channels - 1;
      const uint8_t v = c.colourType == PNG_COLOR_TYPE_PALETTE ? uint8_t((x + y * width) % 64)
                        : alpha                                ? alphaAt(x, y)
                                                               : sampleAt(x, y, k);
      row.push_back(v);
      if (c.bitDepth == 16)
        row.push_back(v);  // v x 257, big-endian
    }
  return row;
}

bool writeFile(const std::string& path, const StorageCase& c) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr)
    return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<std::vector<uint8_t>> rows;
  for (uint32_t y = 0; y < height; ++y)
    rows.push_back(rowOf(c, y));
  std::vector<png_bytep> pointers;
  for (auto& row : rows)
    pointers.push_back(row.data());
  volatile bool ok = false;  // set past the jump
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, c.bitDepth, c.colourType,
                 c.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (c.colourType == PNG_COLOR_TYPE_PALETTE) {
      png_color palette[64];
      for (int k = 0; k < 64; ++k)
        palette[k] = {uint8_t(k * 4), uint8_t(255 - k * 3), uint8_t(k * 7)};
      png_set_PLTE(png, info, palette, 64);
    }
    if (c.sRgbChunk)
      png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_set_rows(png, info, pointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0 && ok;
}

xwdpicture::RgbImage pictureOf(const StorageCase& c) {
  xwdpicture::RgbImage image{width, height, {}};
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const bool grey = (c.colourType & PNG_COLOR_MASK_COLOR) == 0;
      const uint32_t a = (c.colourType & PNG_COLOR_MASK_ALPHA) != 0 ? alphaAt(x, y) : 255;
      for (int k = 0; k < 3; ++k) {
        const uint32_t index = (x + y * width) % 64;
        const uint32_t palette[3] = {index * 4, 255 - index * 3, index * 7};
        const uint32_t v =
            c.colourType == PNG_COLOR_TYPE_PALETTE ? palette[k] : sampleAt(x, y, grey ? 0 : k);
        image.rgb.push_back(uint8_t((v * a + 127) / 255));
      }
    }
  return image;
}

class PngStorage : public testing::TestWithParam<StorageCase> {};

TEST_P(PngStorage, GivesThePictureItsPixelsMake) {
  const StorageCase& c = GetParam();
  tooltest::ScratchDir dir;
  ASSERT_TRUE(writeFile(dir.path("in.png"), c));
  const auto run = tooltest::runTool({"convert", dir.path("in.png"), dir.path("out.ppm")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  xwdpicture::RgbImage have;
  ASSERT_EQ(xwdtool::readPnm(dir.path("out.ppm").c_str(), &have, nullptr), statusOk);
  EXPECT_EQ(tooltest::firstDifference(have, pictureOf(c)), "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, PngStorage,
    testing::Values(StorageCase{"rgb", PNG_COLOR_TYPE_RGB, 8, false, false},
                    StorageCase{"rgb_interlaced", PNG_COLOR_TYPE_RGB, 8, true, false},
                    StorageCase{"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false},
                    StorageCase{"rgba_interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true, false},
                    StorageCase{"grey_alpha_interlaced", PNG_COLOR_TYPE_GRAY_ALPHA, 8, true, false},
                    StorageCase{"grey_interlaced", PNG_COLOR_TYPE_GRAY, 8, true, false},
                    StorageCase{"palette_interlaced", PNG_COLOR_TYPE_PALETTE, 8, true, false},
                    StorageCase{"rgb_16_srgb", PNG_COLOR_TYPE_RGB, 16, false, true},
                    StorageCase{"rgb_16_srgb_interlaced", PNG_COLOR_TYPE_RGB, 16, true, true},
                    StorageCase{"rgba_16_srgb_interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 16, true,
                                true},
                    StorageCase{"grey_16_srgb_interlaced", PNG_COLOR_TYPE_GRAY, 16, true, true}),
    testsupport::CaseName());

// 16-bit samples without a word of their gamma are linear light, made sRGB
// for the picture: whatever that gives, interlacing changes nothing of it.
TEST(PngStorage, SixteenBitLinearSamplesGiveTheSamePictureInterlaced) {
  tooltest::ScratchDir dir;
  for (const bool interlaced : {false, true}) {
    const StorageCase c{"", PNG_COLOR_TYPE_RGB_ALPHA, 16, interlaced, false};
    const std::string name = interlaced ? "interlaced" : "plain";
    ASSERT_TRUE(writeFile(dir.path(name + ".png"), c));
    const auto run =
        tooltest::runTool({"convert", dir.path(name + ".png"), dir.path(name + ".ppm")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }
  xwdpicture::RgbImage plain, interlaced;
  ASSERT_EQ(xwdtool::readPnm(dir.path("plain.ppm").c_str(), &plain, nullptr), statusOk);
  ASSERT_EQ(xwdtool::readPnm(dir.path("interlaced.ppm").c_str(), &interlaced, nullptr), statusOk);
  EXPECT_EQ(tooltest::firstDifference(interlaced, plain), "");
}

}  // namespace
