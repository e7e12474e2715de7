// xwdPictureLoadRgb and the converter it drives: version 6 colours through the
// palette the module gives the bitmap, rows at the caller's stride, counts,
// the statuses of short files and failed loads, and the arguments refused.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dump_bytes.h"
#include "expect_status.h"
#include "host_test_support.h"
#include "module_under_test.h"
#include "rgb_decode_support.h"
#include "x_image_writer.h"

namespace {

using bytes = std::vector<uint8_t>;
using rgbtest::Rgb;

// A file written, described and kept for loads with other arguments.
struct Described {
  hosttest::TempDir dir;
  std::string path;
  XwdPictureDescription d{};
  Status status = 0;

  explicit Described(const bytes& file) : path(dir.file("load.xwd")) {
    hosttest::writeFile(path, file);
    FileHandle handle = hkOpen(path.c_str(), hkOpenRead, hkPermissionRead);
    status = xwdPictureDescribe(handle, &d);
    hkClose(handle);
  }
  ~Described() { xwdPictureDescriptionRelease(&d); }
  // Through the picture library, with the module's load or one standing in for it.
  Status load(uint8_t* rgb, uint64_t stride, XwdPictureLoadResult* result,
              FltLoadEntry entry = nullptr) const {
    XwdModule module = testmodule::module();
    if (entry != nullptr)
      module.load = entry;
    XwdPicture* picture = nullptr;
    Status opened = xwdPictureOpen(&module, path.c_str(), &picture, nullptr);
    if (opened != statusOk)
      return opened;
    const Status loaded = xwdPictureLoadRgb(picture, nullptr, rgb, stride, result, nullptr);
    xwdPictureClose(picture);
    return loaded;
  }
};

Rgb grey(uint8_t level) {
  return {level, level, level};
}

// Version 6 files get their colours from what the module gave the bitmap:
// the colormap by place, else the host kernel's grey or fixed palette.
TEST(RgbLoad, Version6ColoursThroughTheModulesPalette) {
  struct Case {
    const char* what;
    ximage::Image6 image;
    std::vector<Rgb> expected;
    uint64_t undescribed;
  };
  std::vector<Case> cases;
  {
    Case c{"ZFormat, 4 planes, colormap", {}, {}, 0};
    c.image.planes = 4;
    for (uint32_t k = 0; k < 16; ++k)  // pixel fields play no part
      c.image.colormap.push_back(
          {15 - k, uint16_t(k * 16 << 8 | 0xFF), uint16_t(k << 8), uint16_t((255 - k) << 8)});
    c.image.pixels = {0, 1, 7, 15, 9};
    for (uint32_t v : c.image.pixels)
      c.expected.push_back({uint8_t(v * 16), uint8_t(v), uint8_t(255 - v)});
    cases.push_back(c);
  }
  {
    Case c{"ZFormat, 2 planes, 3 colormap entries", {}, {}, 2};
    c.image.planes = 2;
    c.image.colormap = {
        {0, 0x1100, 0x2200, 0x3300}, {0, 0x4400, 0x5500, 0x6600}, {0, 0x7700, 0x8800, 0x9900}};
    c.image.pixels = {2, 3, 0, 1, 3};
    c.expected = {{0x77, 0x88, 0x99}, {0, 0, 0}, {0x11, 0x22, 0x33}, {0x44, 0x55, 0x66}, {0, 0, 0}};
    cases.push_back(c);
  }
  {
    Case c{"ZFormat, 8 planes, display_type 1: grey levels", {}, {}, 0};
    c.image.planes = 8;
    c.image.displayType = 1;
    c.image.pixels = {0, 1, 0x80, 0xFE, 0xFF};
    for (uint32_t v : c.image.pixels)
      c.expected.push_back(grey(uint8_t(v)));
    cases.push_back(c);
  }
  {
    Case c{"ZFormat, 8 planes, display_type 3: the 3-3-2 cube", {}, {}, 0};
    c.image.planes = 8;
    c.image.displayType = 3;
    c.image.pixels = {0, 0xE0, 0x1C, 0x03, 0x6D, 0xFF};
    for (uint32_t v : c.image.pixels)
      c.expected.push_back(
          {rgbtest::spread(v >> 5, 3), rgbtest::spread(v >> 2 & 7, 3), rgbtest::spread(v & 3, 2)});
    cases.push_back(c);
  }
  {
    Case c{"ZFormat, 1 plane, display_type 0: the grey palette's black and white", {}, {}, 0};
    c.image.planes = 1;
    c.image.displayType = 0;
    c.image.width = 37;
    c.image.height = 2;
    c.image.pixels = rgbtest::randomPixels(74, 1, 6);
    for (uint32_t v : c.image.pixels)
      c.expected.push_back(grey(v ? 255 : 0));
    cases.push_back(c);
  }
  {
    Case c{"XYFormat, 2 planes, the last plane the most significant", {}, {}, 0};
    c.image.format = 0;
    c.image.planes = 2;
    c.image.width = 33;
    c.image.height = 2;
    c.image.pixels = rgbtest::randomPixels(66, 2, 7);
    for (uint32_t v : c.image.pixels)
      c.expected.push_back(grey(uint8_t(v * 85)));
    cases.push_back(c);
  }
  {
    Case c{"XYFormat, 3 planes, colormap", {}, {}, 0};
    c.image.format = 0;
    c.image.planes = 3;
    c.image.width = 11;
    for (uint32_t k = 0; k < 8; ++k)
      c.image.colormap.push_back({0, uint16_t(k * 30 << 8), uint16_t(k << 12), 0xFF00});
    c.image.pixels = rgbtest::randomPixels(11, 3, 8);
    for (uint32_t v : c.image.pixels)
      c.expected.push_back({uint8_t(v * 30), uint8_t(v << 4), 0xFF});
    cases.push_back(c);
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.image.width == 1)
      c.image.width = uint32_t(c.image.pixels.size());
    const rgbtest::Decoded got = rgbtest::decode(ximage::x10File(c.image));
    EXPECT_STATUS(got.describe, statusOk);
    EXPECT_EQ(got.problem, "");
    EXPECT_STATUS(got.load, statusOk);
    EXPECT_EQ(got.rows, c.image.height);
    EXPECT_EQ(got.undescribed, c.undescribed);
    std::string what;
    EXPECT_EQ(rgbtest::firstDifference(got.rgb, c.expected, &what), -1) << what;
  }
}

// Rows go to rgb + rowIndex x stride; the bytes between rows stay as they
// were, and values no entry describes are totalled over the whole load.
TEST(RgbLoad, RowsLandAtTheStrideAndTotalsCoverAllRows) {
  ximage::Image image;
  image.width = 3;
  image.height = 3;
  image.colormap = {{0, 0xFF00, 0, 0}, {1, 0, 0, 0xFF00}};
  image.pixels = {0, 1, 2, 1, 0, 0, 5, 5, 1};
  const Described file(ximage::x11File(image));
  ASSERT_STATUS(file.status, statusOk);
  const uint64_t stride = 13;
  bytes rgb(stride * 3, 0xEE);
  XwdPictureLoadResult result{99, 99};
  ASSERT_STATUS(file.load(rgb.data(), stride, &result), statusOk);
  EXPECT_EQ(result.rowsDelivered, 3u);
  EXPECT_EQ(result.undescribedPixels, 3u);
  const bytes red = {0xFF, 0, 0}, blue = {0, 0, 0xFF}, black = {0, 0, 0};
  const bytes slack(4, 0xEE);
  bytes expected;
  for (const bytes& part :
       {red, blue, black, slack, blue, red, red, slack, black, black, blue, slack})
    testdump::append(expected, part);
  EXPECT_EQ(testdump::hex(rgb), testdump::hex(expected));
  // No result record is needed.
  EXPECT_STATUS(file.load(rgb.data(), 9, nullptr), statusOk);
}

// Cut files are refused before a row is read, with nothing converted; a
// header the module refuses likewise.
TEST(RgbLoad, ShortFilesAndFailedLoads) {
  struct Case {
    const char* what;
    bytes file;
    Status status;
    uint32_t rows;
  };
  ximage::Image6 v6;
  v6.width = 4;
  v6.height = 4;
  v6.pixels.assign(16, 0x40);
  bytes v6Cut = ximage::x10File(v6);
  v6Cut.resize(40 + 2 * 4 + 3);
  bytes v6NoRow = ximage::x10File(v6);
  v6NoRow.resize(40 + 3);
  ximage::Image v7;
  v7.width = 4;
  v7.height = 4;
  v7.visualClass = 0;
  v7.pixels.assign(16, 0x40);
  bytes v7Cut = ximage::x11File(v7);
  v7Cut.resize(100 + 3 * 4 + 2);
  ximage::Image v7Planes = v7;
  v7Planes.format = ximage::xyPixmap;
  v7Planes.bitsPerPixel = 1;
  bytes v7PlanesCut = ximage::x11File(v7Planes);
  v7PlanesCut.resize(v7PlanesCut.size() - 2);
  const Case cases[] = {
      {"version 6 cut inside row 2", v6Cut, xwdPictureStatusTruncated, 0},
      {"version 6 cut inside row 0", v6NoRow, xwdPictureStatusTruncated, 0},
      {"version 7 cut inside row 3", v7Cut, xwdPictureStatusTruncated, 0},
      {"version 7 planes cut inside the last", v7PlanesCut, xwdPictureStatusTruncated, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Described file(c.file);
    ASSERT_STATUS(file.status, statusOk);
    bytes rgb(4 * 3 * 4, 0xEE);
    XwdPictureLoadResult result{};
    EXPECT_STATUS(file.load(rgb.data(), 12, &result), c.status);
    EXPECT_EQ(result.rowsDelivered, c.rows);
    // Delivered rows are converted; the others keep what they held.
    for (uint32_t y = 0; y < 4; ++y)
      EXPECT_EQ(rgb[12 * y], y < c.rows ? 0x40 : 0xEE) << "row " << y;
  }
}

// Loads that stand in for a module: they deliver rows of 4 grey pixels
// through the request's callback from a block of the host kernel's, as a
// reader does.
Status deliverRows(LoadRequest* request, int32_t count, int32_t firstIndex, uint64_t rowBytes = 4) {
  RowCallback callback;
  uint64_t userData, hostContext;
  HostBitmap* bitmap;
  XWD_GET_FIELD(&callback, request, LoadRequest, rowCallback);
  XWD_GET_FIELD(&userData, request, LoadRequest, userData);
  XWD_GET_FIELD(&hostContext, request, LoadRequest, hostContext);
  XWD_GET_FIELD(&bitmap, request, LoadRequest, bitmap);
  auto* row = static_cast<uint8_t*>(hkAlloc(1, rowBytes, __LINE__, u"rgb_load_test.cpp"));
  if (row == nullptr)
    return statusNoMemory;
  const uint8_t pixels[4] = {0x10, 0x20, 0x30, 0x40};
  std::memcpy(row, pixels, rowBytes < 4 ? size_t(rowBytes) : 4);
  Status status = statusOk;
  for (int32_t i = 0; i < count && status == statusOk; ++i)
    status = callback(hostContext, bitmap, row, rowFlagsBase, firstIndex + i, 1, userData);
  hkFree(row, __LINE__, u"rgb_load_test.cpp");
  return status;
}
Status twoRowsThenSuccess(LoadRequest* request) {
  return deliverRows(request, 2, 0);
}
Status oneRowThenOwnFailure(LoadRequest* request) {
  Status status = deliverRows(request, 1, 0);
  return status == statusOk ? -42 : status;
}
Status rowPastTheEnd(LoadRequest* request) {
  return deliverRows(request, 1, 4);
}
Status shortRow(LoadRequest* request) {
  return deliverRows(request, 1, 0, 3);
}
Status rowFromElsewhere(LoadRequest* request) {
  RowCallback callback;
  uint64_t userData, hostContext;
  HostBitmap* bitmap;
  XWD_GET_FIELD(&callback, request, LoadRequest, rowCallback);
  XWD_GET_FIELD(&userData, request, LoadRequest, userData);
  XWD_GET_FIELD(&hostContext, request, LoadRequest, hostContext);
  XWD_GET_FIELD(&bitmap, request, LoadRequest, bitmap);
  const uint8_t row[4] = {0x10, 0x20, 0x30, 0x40};
  return callback(hostContext, bitmap, row, rowFlagsBase, 0, 1, userData);
}

TEST(RgbLoad, WhatTheLoadEndsWith) {
  ximage::Image image;
  image.width = 4;
  image.height = 4;
  image.visualClass = 0;
  image.pixels.assign(16, 0);
  const Described file(ximage::x11File(image));
  ASSERT_STATUS(file.status, statusOk);
  struct Case {
    const char* what;
    FltLoadEntry load;
    Status status;
    uint32_t rows;
  };
  const Case cases[] = {
      {"success with rows missing", twoRowsThenSuccess, xwdPictureStatusTruncated, 2},
      {"the module's own failure", oneRowThenOwnFailure, -42, 1},
      {"a row outside the image", rowPastTheEnd, statusBadFormat, 0},
      // Rows the converter would read past: refused before a byte is read.
      {"a row shorter than the header gives", shortRow, xwdPictureStatusInconsistentHeader, 0},
      {"a row in no block of the module's", rowFromElsewhere, xwdPictureStatusInconsistentHeader,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bytes rgb(4 * 12, 0xEE);
    XwdPictureLoadResult result{};
    EXPECT_STATUS(file.load(rgb.data(), 12, &result, c.load), c.status);
    EXPECT_EQ(result.rowsDelivered, c.rows);
    for (uint32_t y = 0; y < 4; ++y)
      EXPECT_EQ(rgb[12 * y + 9], y < c.rows ? 0x40 : 0xEE) << "row " << y;
  }
}

TEST(RgbLoad, ArgumentsRefused) {
  ximage::Image image;
  image.width = 4;
  image.visualClass = 0;
  image.pixels = {1, 2, 3, 4};
  const Described file(ximage::x11File(image));
  ASSERT_STATUS(file.status, statusOk);
  bytes rgb(12, 0xEE);
  XwdPictureLoadResult result{};
  const XwdModule& module = testmodule::module();
  XwdPicture* picture = nullptr;
  XwdPictureError error{};
  EXPECT_STATUS(xwdPictureOpen(nullptr, file.path.c_str(), &picture, &error), statusNullArgument);
  EXPECT_STATUS(xwdPictureOpen(&module, nullptr, &picture, &error), statusNullArgument);
  EXPECT_STATUS(xwdPictureOpen(&module, file.path.c_str(), nullptr, &error), statusNullArgument);
  // The file that is not there, with the reason.
  EXPECT_STATUS(xwdPictureOpen(&module, file.dir.file("missing.xwd").c_str(), &picture, &error),
                statusOpenFailed);
  EXPECT_EQ(picture, nullptr);
  EXPECT_STREQ(error.message, "the file cannot be opened: No such file or directory");
  ASSERT_STATUS(xwdPictureOpen(&module, file.path.c_str(), &picture, &error), statusOk);
  EXPECT_STATUS(xwdPictureLoadRgb(nullptr, nullptr, rgb.data(), 12, &result, &error),
                statusNullArgument);
  EXPECT_STATUS(xwdPictureLoadRgb(picture, nullptr, nullptr, 12, &result, &error),
                statusNullArgument);
  // A stride shorter than a row of RGB.
  EXPECT_STATUS(xwdPictureLoadRgb(picture, nullptr, rgb.data(), 11, &result, &error),
                statusBadFormat);
  EXPECT_STREQ(error.message, "rows of 11 bytes cannot hold 4 pixels of RGB");
  EXPECT_EQ(testdump::hex(rgb), testdump::hex(bytes(12, 0xEE)));
  xwdPictureClose(picture);
}

// A converter used on its own, on rows laid out as the module delivers them.
TEST(RgbConverter, RowsConvertedOneByOne) {
  ximage::Image image;
  image.depth = 16;
  image.bitsPerPixel = 16;
  image.byteOrder = ximage::lsbFirst;
  image.width = 3;
  image.visualClass = 4;
  image.redMask = 0xF800;
  image.greenMask = 0x7E0;
  image.blueMask = 0x1F;
  image.pixels = {0, 0, 0};
  const Described file(ximage::x11File(image));
  ASSERT_STATUS(file.status, statusOk);
  XwdPictureRgbConverter* converter = nullptr;
  ASSERT_STATUS(xwdPictureRgbConverterCreate(&file.d, nullptr, &converter), statusOk);
  ASSERT_NE(converter, nullptr);
  const uint8_t row[6] = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00};  // red, green, blue
  uint8_t rgb[9] = {};
  uint64_t undescribed = 5;
  EXPECT_STATUS(xwdPictureRowToRgb(converter, row, rgb, &undescribed), statusOk);
  EXPECT_EQ(testdump::hex(bytes(rgb, rgb + 9)), "FF 00 00 00 FF 00 00 00 FF");
  EXPECT_EQ(undescribed, 5u);
  EXPECT_STATUS(xwdPictureRowToRgb(converter, row, rgb, nullptr), statusOk);
  EXPECT_STATUS(xwdPictureRowToRgb(nullptr, row, rgb, nullptr), statusNullArgument);
  EXPECT_STATUS(xwdPictureRowToRgb(converter, nullptr, rgb, nullptr), statusNullArgument);
  EXPECT_STATUS(xwdPictureRowToRgb(converter, row, nullptr, nullptr), statusNullArgument);
  EXPECT_STATUS(xwdPictureRgbConverterDestroy(converter), statusOk);
  EXPECT_STATUS(xwdPictureRgbConverterDestroy(nullptr), statusOk);
}

TEST(RgbConverter, UndescribedValuesAddToTheCount) {
  ximage::Image image;
  image.width = 4;
  image.colormap = {{0, 0x8000, 0x8000, 0x8000}};
  image.pixels = {0, 0, 0, 0};
  const Described file(ximage::x11File(image));
  ASSERT_STATUS(file.status, statusOk);
  XwdPictureRgbConverter* converter = nullptr;
  ASSERT_STATUS(xwdPictureRgbConverterCreate(&file.d, nullptr, &converter), statusOk);
  const uint8_t row[4] = {0, 1, 0, 200};
  uint8_t rgb[12];
  uint64_t undescribed = 1;
  EXPECT_STATUS(xwdPictureRowToRgb(converter, row, rgb, &undescribed), statusOk);
  EXPECT_EQ(undescribed, 3u);
  EXPECT_EQ(testdump::hex(bytes(rgb, rgb + 12)), "80 80 80 00 00 00 80 80 80 00 00 00");
  xwdPictureRgbConverterDestroy(converter);
}

// Version 6 colours come from the palette the caller passes: its colours by
// value, black and counted past its end, grey levels without one.
TEST(RgbConverter, Version6PaletteFromTheCaller) {
  ximage::Image6 image;
  image.planes = 2;
  image.width = 4;
  image.pixels = {0, 1, 2, 3};
  const Described file(ximage::x10File(image));
  ASSERT_STATUS(file.status, statusOk);
  const uint8_t row[4] = {0x1B, 0, 0, 0};  // 0, 1, 2, 3
  uint8_t rgb[12];

  XwdHostPaletteCopy palette;
  std::memset(&palette, 0, sizeof palette);
  palette.hasPalette = 1;
  palette.colorCount = 3;
  palette.entryCount = 3;
  palette.colors[0] = {0x01, 0x02, 0x03, 0};  // blue, green, red
  palette.colors[1] = {0x11, 0x12, 0x13, 0};
  palette.colors[2] = {0x21, 0x22, 0x23, 0};
  XwdPictureRgbConverter* converter = nullptr;
  ASSERT_STATUS(xwdPictureRgbConverterCreate(&file.d, &palette, &converter), statusOk);
  uint64_t undescribed = 0;
  EXPECT_STATUS(xwdPictureRowToRgb(converter, row, rgb, &undescribed), statusOk);
  EXPECT_EQ(testdump::hex(bytes(rgb, rgb + 12)), "03 02 01 13 12 11 23 22 21 00 00 00");
  EXPECT_EQ(undescribed, 1u);
  xwdPictureRgbConverterDestroy(converter);

  ASSERT_STATUS(xwdPictureRgbConverterCreate(&file.d, nullptr, &converter), statusOk);
  EXPECT_STATUS(xwdPictureRowToRgb(converter, row, rgb, nullptr), statusOk);
  EXPECT_EQ(testdump::hex(bytes(rgb, rgb + 12)), "00 00 00 55 55 55 AA AA AA FF FF FF");
  xwdPictureRgbConverterDestroy(converter);
}

TEST(RgbConverter, ArgumentsRefused) {
  XwdPictureRgbConverter* converter = reinterpret_cast<XwdPictureRgbConverter*>(&converter);
  EXPECT_STATUS(xwdPictureRgbConverterCreate(nullptr, nullptr, &converter), statusNullArgument);
  EXPECT_EQ(converter, nullptr);
  XwdPictureDescription d;
  std::memset(&d, 0, sizeof d);
  EXPECT_STATUS(xwdPictureRgbConverterCreate(&d, nullptr, nullptr), statusNullArgument);
  std::strcpy(d.problem, "pixmap_depth 0");
  converter = reinterpret_cast<XwdPictureRgbConverter*>(&converter);
  EXPECT_STATUS(xwdPictureRgbConverterCreate(&d, nullptr, &converter),
                xwdPictureStatusInconsistentHeader);
  EXPECT_EQ(converter, nullptr);
}

// A header that claims rows of billions of pixels in a file of a hundred
// bytes gets no converter: its tables would grow with the width.
TEST(RgbConverter, NoTablesForAFileTooShortForItsImage) {
  // LSBFirst bytes, MSBFirst bits: units turned, a table of width / 8 groups.
  const testdump::X11Fields fields{.pixmap_format = 0,
                                   .pixmap_depth = 1,
                                   .pixmap_width = 4000000000u,
                                   .pixmap_height = 1,
                                   .byte_order = 0,
                                   .bitmap_unit = 32,
                                   .bitmap_bit_order = 1,
                                   .bitmap_pad = 32,
                                   .bits_per_pixel = 1,
                                   .bytes_per_line = 500000000u,
                                   .visual_class = 0};
  const bytes file = testdump::x11Header(fields);
  const Described described(file);
  ASSERT_STATUS(described.status, statusOk);
  ASSERT_STREQ(described.d.problem, "");
  XwdPictureRgbConverter* converter = nullptr;
  EXPECT_STATUS(xwdPictureRgbConverterCreate(&described.d, nullptr, &converter),
                xwdPictureStatusTruncated);
  EXPECT_EQ(converter, nullptr);
}

// A stream gives its bytes once and a load reads them again: it is refused
// with what to do, not read as a file of no bytes.
TEST(PictureOpen, AStreamIsRefusedWithWhy) {
  hosttest::TempDir dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ximage::Image image;
  image.pixels = {7};
  const bytes file = ximage::x11File(image);
  // The reader leaves first: the writer's write must fail, not end the test.
  struct sigaction ignore {
  }, kept{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &kept);
  std::thread writer([&] {
    const int fd = open(fifo.c_str(), O_WRONLY);
    if (fd >= 0) {
      const ssize_t put = write(fd, file.data(), file.size());
      (void)put;  // the reader may leave before it is read
      close(fd);
    }
  });
  XwdPicture* picture = nullptr;
  XwdPictureError error{};
  EXPECT_STATUS(xwdPictureOpen(&testmodule::module(), fifo.c_str(), &picture, &error),
                statusFormatUnsupported);
  EXPECT_EQ(picture, nullptr);
  EXPECT_STREQ(error.message,
               "a stream (a pipe, FIFO or terminal) is read only once: copy it into a file first");
  writer.join();
  sigaction(SIGPIPE, &kept, nullptr);
}

}  // namespace
