// Saving through the picture library's C interface: the depth chosen, the
// pixels read back exactly where the depth holds them, what is lost said,
// and what is refused with its reason.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expect_status.h"
#include "host_test_support.h"
#include "module_under_test.h"
#include "xwdpicture/picture.h"

namespace {

using bytes = std::vector<uint8_t>;

// A picture whose every pixel is known: colour k of `colours` where
// pattern(x, y) says k.
bytes patterned(uint32_t width, uint32_t height, const std::vector<uint32_t>& colours) {
  bytes rgb;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t c = colours[(x * 7 + y * 3) % colours.size()];
      rgb.push_back(uint8_t(c >> 16));
      rgb.push_back(uint8_t(c >> 8));
      rgb.push_back(uint8_t(c));
    }
  return rgb;
}

std::vector<uint32_t> spread(uint32_t count) {
  std::vector<uint32_t> colours;
  for (uint32_t k = 0; k < count; ++k)
    colours.push_back((k * 0x9E3779B1u) & 0xFFFFFF);
  return colours;
}

struct ReadBack {
  Status status = 0;
  uint32_t width = 0, height = 0, bitsPerPixel = 0;
  int32_t formatCode = 0;
  bytes rgb;
};

ReadBack readBack(const std::string& path) {
  ReadBack out;
  XwdPicture* picture = nullptr;
  out.status = xwdPictureOpen(&testmodule::module(), path.c_str(), &picture, nullptr);
  if (out.status != statusOk)
    return out;
  const XwdPictureDescription* d = nullptr;
  xwdPictureGetDescription(picture, &d);
  out.width = d->width;
  out.height = d->height;
  out.bitsPerPixel = d->bitsPerPixel;
  out.formatCode = d->formatCode;
  out.rgb.assign(size_t(d->width) * d->height * 3, 0xEE);
  out.status =
      xwdPictureLoadRgb(picture, nullptr, out.rgb.data(), uint64_t(d->width) * 3, nullptr, nullptr);
  xwdPictureClose(picture);
  return out;
}

TEST(PictureSave, DepthsAndWhatTheyKeep) {
  const struct {
    const char* what;
    int32_t formatCode;
    int32_t bitsAsked;
    uint32_t colours;
    int32_t bitsWritten;
    uint32_t losses;
    const char* lossText;
  } cases[] = {
      {"few colours by default: 8 bits, exact", formatX11Dump, 0, 200, 8, 0, ""},
      {"many colours by default: 32 bits, exact", formatX11Dump, 0, 300, 32, 0, ""},
      {"24 bits, exact", formatX11Dump, 24, 300, 24, 0, ""},
      {"two colours at 1 bit, exact", formatX11Dump, 1, 2, 1, 0, ""},
      {"sixteen colours at 4 bits, exact", formatX11Dump, 4, 16, 4, 0, ""},
      {"many colours at 8 bits: a palette", formatX11Dump, 8, 300, 8, xwdPictureLossPalette,
       "more than 256 colours: reduced to a palette of 256 at 8 bits a pixel"},
      {"three colours at 1 bit: black and white", formatX11Dump, 1, 3, 1, xwdPictureLossBlackWhite,
       "more than 2 colours: reduced to black and white at 1 bit a pixel"},
      {"16 bits rounds", formatX11Dump, 16, 300, 16, xwdPictureLoss565,
       "colours rounded to the 5-6-5 levels of 16 bits a pixel"},
      {"version 6 by default: the smallest exact depth", formatX10Dump, 0, 9, 4, 0, ""},
      {"version 6, many colours: 8 bits", formatX10Dump, 0, 300, 8, xwdPictureLossPalette,
       "more than 256 colours: reduced to a palette of 256 at 8 bits a pixel"},
  };
  hosttest::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t width = 37, height = 11;
    const bytes rgb = patterned(width, height, spread(c.colours));
    const XwdPictureRgbImage image{width, height, uint64_t(width) * 3, rgb.data()};
    const XwdPictureSaveOptions options{c.formatCode, c.bitsAsked, 0};
    XwdPictureSaveResult result{};
    XwdPictureError error{};
    const std::string path = dir.file("saved.xwd");
    ASSERT_STATUS(xwdPictureSaveRgb(&testmodule::module(), &image, path.c_str(), &options, nullptr,
                                    &result, &error),
                  statusOk)
        << error.message;
    EXPECT_EQ(result.bitsPerPixel, c.bitsWritten);
    EXPECT_EQ(result.losses, c.losses);
    EXPECT_STREQ(result.lossText, c.lossText);
    const ReadBack back = readBack(path);
    ASSERT_STATUS(back.status, statusOk);
    EXPECT_EQ(back.formatCode, c.formatCode);
    EXPECT_EQ(back.width, width);
    EXPECT_EQ(back.height, height);
    if (c.losses == 0) {
      EXPECT_TRUE(back.rgb == rgb) << "the pixels read back are not the ones saved";
    }
  }
}

// Rows the caller pads are taken as they stand.
TEST(PictureSave, RowsAtTheCallersStride) {
  const uint32_t width = 5, height = 3, stride = 19;
  const bytes tight = patterned(width, height, spread(400));
  bytes padded(size_t(stride) * height, 0xAB);
  for (uint32_t y = 0; y < height; ++y)
    std::memcpy(&padded[y * stride], &tight[y * width * 3], width * 3);
  hosttest::TempDir dir;
  const XwdPictureRgbImage image{width, height, stride, padded.data()};
  const XwdPictureSaveOptions options{formatX11Dump, 0, 0};
  ASSERT_STATUS(xwdPictureSaveRgb(&testmodule::module(), &image, dir.file("p.xwd").c_str(),
                                  &options, nullptr, nullptr, nullptr),
                statusOk);
  const ReadBack back = readBack(dir.file("p.xwd"));
  ASSERT_STATUS(back.status, statusOk);
  EXPECT_TRUE(back.rgb == tight);
}

TEST(PictureSave, RefusalsSayWhy) {
  const bytes rgb = patterned(4, 2, spread(3));
  const XwdModule& module = testmodule::module();
  XwdPictureLimits small{};
  xwdPictureDefaultLimits(&small);
  small.maxPixels = 7;
  const struct {
    const char* what;
    XwdPictureRgbImage image;
    XwdPictureSaveOptions options;
    const XwdPictureLimits* limits;
    Status status;
    const char* message;
  } cases[] = {
      {"another format",
       {4, 2, 12, rgb.data()},
       {999, 0, 0},
       nullptr,
       statusFormatUnsupported,
       "format 999 is neither version 7 (133) nor version 6 (132)"},
      {"a depth not written",
       {4, 2, 12, rgb.data()},
       {formatX11Dump, 12, 0},
       nullptr,
       statusBadBitsPerPixel,
       "version 7 files are not written at 12 bits a pixel"},
      {"version 6 at 16 bits",
       {4, 2, 12, rgb.data()},
       {formatX10Dump, 16, 0},
       nullptr,
       statusBadBitsPerPixel,
       "version 6 files are not written at 16 bits a pixel"},
      {"no pixels",
       {0, 2, 12, rgb.data()},
       {formatX11Dump, 0, 0},
       nullptr,
       xwdPictureStatusBadImageData,
       "an image of 0 x 2 pixels has no pixels"},
      {"beyond the caller's limit",
       {4, 2, 12, rgb.data()},
       {formatX11Dump, 0, 0},
       &small,
       xwdPictureStatusImageTooLarge,
       "an image of 4 x 2 pixels is beyond the limits of 65535 x 65535 and 7 pixels"},
      {"rows too short",
       {4, 2, 11, rgb.data()},
       {formatX11Dump, 0, 0},
       nullptr,
       statusBadFormat,
       "rows of 11 bytes cannot hold 4 pixels of RGB"},
      {"no rows",
       {4, 0, 12, rgb.data()},
       {formatX11Dump, 0, 0},
       nullptr,
       xwdPictureStatusBadImageData,
       "an image of 4 x 0 pixels has no pixels"},
      // Sizes the caller's 24 bytes cannot hold: refused before a pixel is
      // read or anything is allocated for the file.
      {"a side beyond the limits",
       {65536, 1, 65536 * 3, rgb.data()},
       {formatX11Dump, 0, 0},
       nullptr,
       xwdPictureStatusImageTooLarge,
       "an image of 65536 x 1 pixels is beyond the limits of 65535 x 65535 and 134217728 pixels"},
      {"65536 x 65536 at 32 bits",
       {65536, 65536, 65536 * 3, rgb.data()},
       {formatX11Dump, 32, 0},
       nullptr,
       xwdPictureStatusImageTooLarge,
       "an image of 65536 x 65536 pixels is beyond the limits of 65535 x 65535 and 134217728 "
       "pixels"},
      {"width x 3 past 2^32 in the stride",
       {0xFFFFFFFFu, 1, 3, rgb.data()},
       {formatX11Dump, 0, 0},
       nullptr,
       xwdPictureStatusImageTooLarge,
       "an image of 4294967295 x 1 pixels is beyond the limits of 65535 x 65535 and 134217728 "
       "pixels"},
  };
  hosttest::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    XwdPictureError error{};
    EXPECT_STATUS(xwdPictureSaveRgb(&module, &c.image, dir.file("r.xwd").c_str(), &c.options,
                                    c.limits, nullptr, &error),
                  c.status);
    EXPECT_EQ(error.status, c.status);
    EXPECT_STREQ(error.message, c.message);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("r.xwd"))) << "a refused save creates no file";
}

// A save the system refuses names the system's reason, whichever kind.
TEST(PictureSave, SystemRefusalsNameTheReason) {
  const bytes rgb = patterned(4, 2, spread(3));
  const uint8_t colours[3][3] = {};
  const bytes values(8, 1);
  const XwdPictureRgbImage image{4, 2, 12, rgb.data()};
  const XwdPictureValueImage valueImage{4, 2, 4, values.data(), 3, &colours[0][0]};
  const XwdPictureSaveOptions options{formatX11Dump, 0, 0};
  hosttest::TempDir dir;
  const struct {
    const char* what;
    std::string path;
    Status status;
    const char* message;
  } cases[] = {
      {"a folder that is not there", dir.file("missing/out.xwd"), statusCreateFailed,
       "the file cannot be created: No such file or directory"},
      {"a full device", "/dev/full", statusWriteFailed,
       "the file cannot be written: No space left on device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    XwdPictureError error{};
    EXPECT_STATUS(xwdPictureSaveRgb(&testmodule::module(), &image, c.path.c_str(), &options,
                                    nullptr, nullptr, &error),
                  c.status);
    EXPECT_STREQ(error.message, c.message);
    EXPECT_STATUS(xwdPictureSaveValues(&testmodule::module(), &valueImage, c.path.c_str(), &options,
                                       nullptr, nullptr, &error),
                  c.status);
    EXPECT_STREQ(error.message, c.message);
  }
}

// A palette image: its values and palette as they are at 8 bits, read back
// as the same values with the same colours.
TEST(PictureSave, ValuesWithTheirPalette) {
  const uint32_t width = 13, height = 4;
  const uint8_t colours[5][3] = {
      {0, 0, 0}, {255, 255, 255}, {200, 10, 10}, {10, 200, 10}, {1, 2, 3}};
  bytes values;
  for (uint32_t k = 0; k < width * height; ++k)
    values.push_back(uint8_t((k * 3) % 5));
  hosttest::TempDir dir;
  const std::string path = dir.file("v.xwd");
  const XwdPictureValueImage image{width, height, width, values.data(), 5, &colours[0][0]};
  for (const int32_t format : {formatX11Dump, formatX10Dump}) {
    SCOPED_TRACE(format);
    const XwdPictureSaveOptions options{format, 8, 0};
    XwdPictureSaveResult result{};
    XwdPictureError error{};
    ASSERT_STATUS(xwdPictureSaveValues(&testmodule::module(), &image, path.c_str(), &options,
                                       nullptr, &result, &error),
                  statusOk)
        << error.message;
    EXPECT_EQ(result.bitsPerPixel, 8);
    EXPECT_EQ(result.losses, 0u);
    const ReadBack back = readBack(path);
    ASSERT_STATUS(back.status, statusOk);
    ASSERT_EQ(back.rgb.size(), values.size() * 3);
    for (size_t k = 0; k < values.size(); ++k)
      ASSERT_EQ(std::memcmp(&back.rgb[3 * k], colours[values[k]], 3), 0) << "pixel " << k;
  }
  // Version 7 at 8 bits loads as the values themselves.
  const XwdPictureSaveOptions v7{formatX11Dump, 0, 0};
  ASSERT_STATUS(xwdPictureSaveValues(&testmodule::module(), &image, path.c_str(), &v7, nullptr,
                                     nullptr, nullptr),
                statusOk);
  XwdPicture* picture = nullptr;
  ASSERT_STATUS(xwdPictureOpen(&testmodule::module(), path.c_str(), &picture, nullptr), statusOk);
  bytes loaded(values.size(), 0xEE);
  XwdPictureValueColours got{};
  ASSERT_STATUS(
      xwdPictureLoadValues(picture, nullptr, loaded.data(), width, &got, nullptr, nullptr),
      statusOk);
  xwdPictureClose(picture);
  for (size_t k = 0; k < values.size(); ++k)
    ASSERT_EQ(std::memcmp(got.rgb[loaded[k]], colours[values[k]], 3), 0) << "pixel " << k;
}

TEST(PictureSave, ValueRefusals) {
  const uint8_t colours[4][3] = {};
  const bytes values = {0, 1, 2, 3, 0, 5, 0, 0};
  hosttest::TempDir dir;
  const uint8_t manyColours[257][3] = {};
  const struct {
    const char* what;
    XwdPictureValueImage image;
    Status status;
    const char* message;
  } cases[] = {
      {"a value without colour",
       {4, 2, 4, values.data(), 4, &colours[0][0]},
       statusBadFormat,
       "value 5 at (1, 1) has no colour: the palette has 4"},
      {"an empty palette",
       {4, 2, 4, values.data(), 0, &colours[0][0]},
       statusBadFormat,
       "a palette of 0 colours (1 to 256 are written)"},
      {"257 colours",
       {4, 2, 4, values.data(), 257, &manyColours[0][0]},
       statusBadFormat,
       "a palette of 257 colours (1 to 256 are written)"},
      {"rows too short",
       {4, 2, 3, values.data(), 4, &colours[0][0]},
       statusBadFormat,
       "rows of 3 bytes cannot hold 4 values"},
      {"no pixels",
       {0, 2, 4, values.data(), 4, &colours[0][0]},
       xwdPictureStatusBadImageData,
       "an image of 0 x 2 pixels has no pixels"},
      // Sizes the caller's 8 values cannot hold: refused before one is read.
      {"beyond the limits",
       {65535, 65535, 65535, values.data(), 4, &colours[0][0]},
       xwdPictureStatusImageTooLarge,
       "an image of 65535 x 65535 pixels is beyond the limits of 65535 x 65535 and 134217728 "
       "pixels"},
  };
  const XwdPictureSaveOptions options{formatX11Dump, 0, 0};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    XwdPictureError error{};
    EXPECT_STATUS(xwdPictureSaveValues(&testmodule::module(), &c.image, dir.file("r.xwd").c_str(),
                                       &options, nullptr, nullptr, &error),
                  c.status);
    EXPECT_STREQ(error.message, c.message);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("r.xwd"))) << "a refused save creates no file";
}

}  // namespace
