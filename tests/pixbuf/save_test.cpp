// Pixbufs saved as XWD through gdk-pixbuf: the file has the depth the tool
// chooses by default, and the tool, gdk-pixbuf and ImageMagick read the
// picture back.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "case_names.h"
#include "child_process.h"
#include "expect_bytes.h"
#include "expect_status.h"
#include "known_pictures.h"
#include "pixbuf_setup.h"
#include "pnm_io.h"
#include "xwdfilter/status.h"

namespace pixbuftest {

namespace {

using testsupport::PrintTo;

GdkPixbuf* pixbufOf(const RgbImage& image) {
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, int(image.width), int(image.height));
  guint8* pixels = gdk_pixbuf_get_pixels(pixbuf);
  const size_t stride = size_t(gdk_pixbuf_get_rowstride(pixbuf));
  for (uint32_t y = 0; y < image.height; ++y)
    std::copy_n(&image.rgb[size_t(y) * image.width * 3], size_t(image.width) * 3,
                pixels + y * stride);
  return pixbuf;
}

uint32_t bigField(const std::vector<uint8_t>& bytes, size_t offset) {
  return uint32_t(bytes[offset]) << 24 | uint32_t(bytes[offset + 1]) << 16 |
         uint32_t(bytes[offset + 2]) << 8 | bytes[offset + 3];
}

int largestDifference(const RgbImage& a, const RgbImage& b) {
  if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size())
    return 256;
  int largest = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i)
    largest = std::max(largest, std::abs(int(a.rgb[i]) - int(b.rgb[i])));
  return largest;
}

struct SaveCase {
  const char* name;
  RgbImage (*picture)(uint32_t width, uint32_t height);
  uint32_t bitsPerPixel;  // what the file's header must say
  // ImageMagick reads the module's colormap components, stored as v x 256,
  // as v or v - 1; true colour pixels it reads exactly.
  int imageMagickTolerance;
};

const SaveCase saveCases[] = {
    {"TwelveColoursAsEightBits", twelveColours, 8, 1},
    {"ManyColoursAsThirtyTwoBits", manyColours, 32, 0},
};

class SavedPixbuf : public PixbufTest, public testing::WithParamInterface<SaveCase> {};

TEST_P(SavedPixbuf, ReadsBackInTheToolGdkPixbufAndImageMagick) {
  const SaveCase& c = GetParam();
  const RgbImage source = c.picture(61, 37);
  GdkPixbuf* pixbuf = pixbufOf(source);
  const std::string path = scratch_.file("saved.xwd");
  GError* error = nullptr;
  const bool saved = gdk_pixbuf_save(pixbuf, path.c_str(), "xwd", &error, nullptr);
  ASSERT_TRUE(saved) << (error ? error->message : "");

  const std::vector<uint8_t> bytes = testsupport::readFile(path);
  ASSERT_GE(bytes.size(), 100u);
  EXPECT_EQ(bigField(bytes, 4), 7u) << "file_version";
  EXPECT_EQ(bigField(bytes, 44), c.bitsPerPixel) << "bits_per_pixel";

  // Through the callback (gdk_pixbuf_save_to_buffer): the same bytes.
  gchar* buffer = nullptr;
  gsize size = 0;
  ASSERT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "xwd", &error, nullptr))
      << (error ? error->message : "");
  EXPECT_BYTES(std::vector<uint8_t>(buffer, buffer + size), bytes);
  g_free(buffer);
  g_object_unref(pixbuf);

  const ToolRead tool = readWithTool(path);
  ASSERT_STATUS(tool.status, statusOk);
  EXPECT_EQ(firstDifference(tool.image, source), "") << "the tool";
  const PixbufRead again = readWithPixbuf(path);
  EXPECT_EQ(firstDifference(again.image, source), "") << "gdk-pixbuf: " << again.error;

  if (!missingPrograms({"convert-im6.q16"}).empty()) {
    if (underCi())
      FAIL() << "ImageMagick missing under CI";
    GTEST_SKIP() << "ImageMagick missing";
  }
  const std::string ppm = scratch_.file("magick.ppm");
  const Outcome converted =
      runCommand({{"convert-im6.q16", "xwd:" + path, "-depth", "8", "ppm:" + ppm}}, 120);
  ASSERT_EQ(converted.exitCode, 0) << converted.error;
  RgbImage magick;
  std::string detail;
  ASSERT_STATUS(xwdtool::readPnm(ppm.c_str(), &magick, &detail), statusOk) << detail;
  EXPECT_LE(largestDifference(magick, source), c.imageMagickTolerance)
      << firstDifference(magick, source);
}

INSTANTIATE_TEST_SUITE_P(Depths, SavedPixbuf, testing::ValuesIn(saveCases),
                         testsupport::CaseName());

using PixbufSave = PixbufTest;

TEST_F(PixbufSave, CompositesAlphaOntoBlack) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 3, 1);
  guint8* p = gdk_pixbuf_get_pixels(pixbuf);
  const guint8 pixels[12] = {200, 100, 50, 255, 200, 100, 50, 128, 200, 100, 50, 0};
  std::copy_n(pixels, 12, p);
  const std::string path = scratch_.file("alpha.xwd");
  GError* error = nullptr;
  ASSERT_TRUE(gdk_pixbuf_save(pixbuf, path.c_str(), "xwd", &error, nullptr))
      << (error ? error->message : "");
  g_object_unref(pixbuf);
  const ToolRead tool = readWithTool(path);
  ASSERT_STATUS(tool.status, statusOk);
  // (c x alpha + 127) / 255: half transparent 200 is 100.
  RgbImage want;
  want.width = 3;
  want.height = 1;
  want.rgb = {200, 100, 50, 100, 50, 25, 0, 0, 0};
  EXPECT_EQ(firstDifference(tool.image, want), "");
}

TEST_F(PixbufSave, RefusesOptionsItDoesNotTake) {
  const uint8_t grey[3] = {90, 90, 90};
  GdkPixbuf* pixbuf = pixbufOf(solid(2, 2, grey));
  const std::string path = scratch_.file("options.xwd");
  GError* error = nullptr;
  EXPECT_FALSE(gdk_pixbuf_save(pixbuf, path.c_str(), "xwd", &error, "quality", "90", nullptr));
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->code, GDK_PIXBUF_ERROR_BAD_OPTION);
  EXPECT_NE(std::string(error->message).find("quality"), std::string::npos) << error->message;
  g_error_free(error);
  g_object_unref(pixbuf);
}

}  // namespace

}  // namespace pixbuftest
