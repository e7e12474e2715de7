// Saving through the built module with the tool's save callbacks: what the
// callbacks see, the rows and colormap that land in the file, and failures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "case_names.h"
#include "dump_bytes.h"
#include "expect_bytes.h"
#include "expect_status.h"
#include "module_under_test.h"
#include "save_callbacks.h"
#include "tool_runner.h"
#include "xwd_encode.h"
#include "xwdhost/host_kernel_reference.h"

namespace {

using testsupport::PrintTo;

using xwdpicture::RgbImage;

// Pixel (x, y) of a small image: red, green and blue from the position.
RgbImage gradient(uint32_t width, uint32_t height) {
  // Components go in as red, green, blue and wrap at 256: y = 3 gives green 277, stored as 21. Red
  // rises by 40 per column and green by 90 per row, so neighbouring pixels differ both ways.
  RgbImage image{width, height, {}};
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      image.rgb.push_back(uint8_t(x * 40 + 3));
      image.rgb.push_back(uint8_t(y * 90 + 7));
      image.rgb.push_back(uint8_t(x * 13 + y * 5 + 1));
    }
  }
  return image;
}

TEST(SaveRowLength, FollowsThePaddingOfEachVersion) {
  struct Case {
    int32_t formatCode, width, bits, length;
  };
  const Case cases[] = {
      // Version 6: made up to 32 bits, the length its reader expects.
      {formatX10Dump, 1, 1, 4},
      {formatX10Dump, 33, 1, 8},
      {formatX10Dump, 9, 4, 8},
      {formatX10Dump, 5, 8, 8},
      {formatX10DumpAlt, 8, 8, 8},
      // Version 7: made up to the header's bitmap_pad (32, 8, 16, 8 by width mod 4).
      {formatX11Dump, 8, 1, 4},
      {formatX11Dump, 9, 1, 2},
      {formatX11Dump, 10, 1, 2},
      {formatX11Dump, 11, 1, 2},
      {formatX11Dump, 10, 4, 6},
      {formatX11Dump, 11, 4, 6},
      {formatX11Dump, 12, 4, 8},
      {formatX11Dump, 5, 8, 5},
      {formatX11Dump, 5, 16, 10},
      {formatX11Dump, 5, 24, 15},
      {formatX11Dump, 6, 24, 18},
      {formatX11Dump, 5, 32, 20},
  };
  for (const Case& c : cases) {
    int32_t length = -1;
    ASSERT_STATUS(xwdpicture::saveRowLength(c.formatCode, c.width, c.bits, &length), statusOk);
    EXPECT_EQ(length, c.length) << c.formatCode << " width " << c.width << " bits " << c.bits;
  }
  int32_t length = 0;
  EXPECT_STATUS(xwdpicture::saveRowLength(formatX10Dump, 4, 16, &length), statusBadBitsPerPixel);
  EXPECT_STATUS(xwdpicture::saveRowLength(formatX11Dump, 4, 2, &length), statusBadBitsPerPixel);
  EXPECT_STATUS(xwdpicture::saveRowLength(formatX11Dump, INT32_MAX, 32, &length), statusBadFormat);
}

// The tool's callbacks with a record of every call, as fltSave makes them.
struct CallLog {
  std::vector<std::string> calls;
  xwdpicture::SaveSettings settings;
};
// Set only while saveLogged runs the save. The logging callbacks dereference it unchecked, so they
// must not be called at another time.
CallLog* activeLog = nullptr;  // the test's own; the callbacks take no other state

Status loggedPrepare(HostBitmap* source, HostBitmap** converted, int32_t bits, uint32_t* flags,
                     uint8_t** rowBuffer, int32_t one, uint64_t a, uint64_t b,
                     ConversionContext** context) {
  activeLog->calls.push_back("prepare " + std::to_string(bits) +
                             ((*flags & saveFlagFilter) ? " filter" : ""));
  return xwdpicture::toolPrepareSave(source, converted, bits, flags, rowBuffer, one, a, b, context);
}
Status loggedFetch(HostBitmap* source, HostBitmap* converted, uint8_t* rowBuffer, int32_t rowIndex,
                   int32_t rowCount, uint32_t flags, uint64_t a, uint64_t b,
                   ConversionContext* context) {
  activeLog->calls.push_back("fetch " + std::to_string(rowIndex) + "/" + std::to_string(rowCount));
  return xwdpicture::toolFetchSaveRow(source, converted, rowBuffer, rowIndex, rowCount, flags, a, b,
                                      context);
}
Status loggedFinish(HostBitmap* source, HostBitmap** converted, uint32_t* flags,
                    uint8_t** rowBuffer, ConversionContext** context) {
  activeLog->calls.push_back(std::string("finish") + (*converted ? "" : " empty"));
  return xwdpicture::toolFinishSave(source, converted, flags, rowBuffer, context);
}

// Saves image through fltSave with the logged callbacks.
Status saveLogged(const RgbImage& image, const std::string& path, int32_t formatCode, int32_t bits,
                  CallLog* log) {
  // Builds a 24-bit source whose rows are exactly width x 3 bytes. With no padding between rows,
  // one running index serves both the image and the bitmap.
  HostBitmap* source = nullptr;
  if (xwdHostBitmapCreate(int32_t(image.width), int32_t(image.height), 24, int32_t(image.width * 3),
                          &source) != statusOk) {
    return statusNoMemory;
  }
  uint8_t* pixels = xwdHostBitmapPixels(source);
  for (size_t i = 0; i < image.rgb.size(); i += 3) {
    // The bitmap holds blue, green, red while the image holds red, green, blue, so the outer two
    // components trade places.
    pixels[i] = image.rgb[i + 2];
    pixels[i + 1] = image.rgb[i + 1];
    pixels[i + 2] = image.rgb[i];
  }
  SaveRequest request{};
  xwdHostSaveRequestInit(&request, path.c_str(), source, bits, formatCode, loggedPrepare,
                         loggedFetch, loggedFinish);
  // The format is given twice: in the request for the module, and in the settings for the
  // callbacks. Both have to name the same version, since row padding depends on it.
  log->settings.formatCode = formatCode;
  const uint64_t param = uint64_t(uintptr_t(&log->settings));
  XWD_SET_FIELD(&request, SaveRequest, convertParamA, &param);
  activeLog = log;
  const Status status = testmodule::module().save(&request);
  activeLog = nullptr;
  // The source still belongs to this function after the save, so it is released here whatever the
  // status was.
  xwdHostBitmapDestroy(source);
  return status;
}

struct DepthCase {
  int32_t formatCode;
  int32_t bits;
};
// Parameterized test names must be unique. Both version 6 codes run at 8 bits, so without "_alt"
// the two cases would share the name "v6_8bits".
std::string caseName(const DepthCase& c) {
  return "v" + std::to_string(c.formatCode == formatX11Dump ? 7 : 6) + "_" +
         std::to_string(c.bits) + "bits" + (c.formatCode == formatX10DumpAlt ? "_alt" : "");
}

class SaveAtDepth : public testing::TestWithParam<DepthCase> {};

// Every depth of both versions: one prepare, the rows in order, one finish,
// and a file of exactly header, colormap and rows of the documented length.
TEST_P(SaveAtDepth, CallsInOrderAndWritesWholeRows) {
  const DepthCase c = GetParam();
  tooltest::ScratchDir dir;
  const std::string path = dir.path("out.xwd");
  const RgbImage image = gradient(7, 3);
  CallLog log;
  ASSERT_STATUS(saveLogged(image, path, c.formatCode, c.bits, &log), statusOk);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"prepare " + std::to_string(c.bits) + " filter",
                                                 "fetch 0/1", "fetch 1/1", "fetch 2/1", "finish"}));

  int32_t rowLength = 0;
  ASSERT_STATUS(xwdpicture::saveRowLength(c.formatCode, 7, c.bits, &rowLength), statusOk);
  const std::vector<uint8_t> file = tooltest::readFile(path);
  const bool version6 = c.formatCode != formatX11Dump;
  const size_t colors = c.bits <= 8 ? size_t(1) << c.bits : 0;
  const size_t dataOffset = version6 ? 40 + 8 * colors : 101 + 12 * colors;
  EXPECT_EQ(file.size(), dataOffset + 3 * size_t(rowLength));
  if (!version6) {
    EXPECT_EQ(testdump::x11Fields(file).bytes_per_line, uint32_t(rowLength));
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, SaveAtDepth,
                         testing::Values(DepthCase{formatX11Dump, 1}, DepthCase{formatX11Dump, 4},
                                         DepthCase{formatX11Dump, 8}, DepthCase{formatX11Dump, 16},
                                         DepthCase{formatX11Dump, 24}, DepthCase{formatX11Dump, 32},
                                         DepthCase{formatX10Dump, 1}, DepthCase{formatX10Dump, 4},
                                         DepthCase{formatX10Dump, 8},
                                         DepthCase{formatX10DumpAlt, 8}),
                         testsupport::CaseName());

// Palette depths: indices packed most significant bits first, the palette in
// the colormap (red, green, blue in both bytes of their 16-bit fields,
// v x 257).
TEST(SavedPixels, PaletteDepthsPackIndicesHighBitsFirst) {
  const uint8_t dark[3] = {0x10, 0x20, 0x30}, light[3] = {0xF0, 0xE0, 0xD0};
  RgbImage image{10, 1, {}};
  const int pattern[10] = {1, 0, 0, 1, 1, 1, 0, 0, 0, 1};
  for (int p : pattern)
    image.rgb.insert(image.rgb.end(), p ? light : dark, (p ? light : dark) + 3);
  struct Case {
    int32_t formatCode, bits;
    size_t entrySize, colormapAt;
    std::vector<uint8_t> row;
  };
  const Case cases[] = {
      {formatX11Dump, 1, 12, 101, {0x9C, 0x40}},
      {formatX10Dump, 1, 8, 40, {0x9C, 0x40, 0x00, 0x00}},
      {formatX11Dump, 4, 12, 101, {0x10, 0x01, 0x11, 0x00, 0x01, 0x00}},
      {formatX11Dump, 8, 12, 101, {1, 0, 0, 1, 1, 1, 0, 0, 0, 1}},
      {formatX10Dump, 8, 8, 40, {1, 0, 0, 1, 1, 1, 0, 0, 0, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    tooltest::ScratchDir dir;
    const std::string path = dir.path("indexed.xwd");
    xwdpicture::EncodeOptions options;
    options.formatCode = c.formatCode;
    options.bitsPerPixel = c.bits;
    ASSERT_STATUS(xwdpicture::encodeXwd(testmodule::module(), image, path.c_str(), options),
                  statusOk);
    const std::vector<uint8_t> file = tooltest::readFile(path);
    const size_t rowsAt = c.colormapAt + c.entrySize * (size_t(1) << c.bits);
    ASSERT_EQ(file.size(), rowsAt + c.row.size());
    EXPECT_BYTES(std::vector<uint8_t>(file.begin() + long(rowsAt), file.end()), c.row)
        << c.formatCode << " at " << c.bits << " bits";
    // Colour fields follow the 4-byte (version 7) or 2-byte (version 6) pixel.
    const size_t fields = c.entrySize == 12 ? 4 : 2;
    for (int entry = 0; entry < 2; ++entry) {
      const uint8_t* expected = entry ? light : dark;
      const size_t at = c.colormapAt + c.entrySize * size_t(entry) + fields;
      for (size_t c3 = 0; c3 < 3; ++c3) {
        EXPECT_EQ(file[at + 2 * c3], expected[c3]) << "component " << c3 << " of entry " << entry;
        EXPECT_EQ(file[at + 2 * c3 + 1], expected[c3])
            << "component " << c3 << " of entry " << entry;
      }
    }
  }
}

TEST(SaveFailure, IsReportedAndReleasesTheConversion) {
  tooltest::ScratchDir dir;
  const RgbImage image = gradient(5, 4);
  CallLog log;
  // The directory does not exist: the file cannot be created.
  const std::string missing = dir.path("no-such-dir/out.xwd");
  EXPECT_STATUS(saveLogged(image, missing, formatX11Dump, 8, &log), statusCreateFailed);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"prepare 8 filter", "finish"}));
  EXPECT_FALSE(std::filesystem::exists(missing));

  xwdpicture::EncodeOptions options;
  EXPECT_STATUS(xwdpicture::encodeXwd(testmodule::module(), image, missing.c_str(), options),
                statusCreateFailed);
  if (access("/dev/full", W_OK) == 0) {
    // Every write fails: the rows cannot be written.
    EXPECT_STATUS(xwdpicture::encodeXwd(testmodule::module(), image, "/dev/full", options),
                  statusWriteFailed);
  }
}

TEST(SaveFailure, RefusesDepthsTheVersionLacksAndEmptyImages) {
  tooltest::ScratchDir dir;
  const std::string path = dir.path("out.xwd");
  const RgbImage image = gradient(4, 2);
  CallLog log;
  EXPECT_STATUS(saveLogged(image, path, formatX10Dump, 16, &log), statusBadBitsPerPixel);
  EXPECT_STATUS(saveLogged(image, path, formatX11Dump, 2, &log), statusBadBitsPerPixel);
  EXPECT_STATUS(saveLogged(image, path, 100, 8, &log), statusFormatUnsupported);
  EXPECT_TRUE(log.calls.empty());
  EXPECT_FALSE(std::filesystem::exists(path));

  xwdpicture::EncodeOptions options;
  EXPECT_STATUS(xwdpicture::encodeXwd(testmodule::module(), RgbImage{}, path.c_str(), options),
                statusBadFormat);
  RgbImage short_rows = image;
  short_rows.rgb.resize(short_rows.rgb.size() - 3);
  EXPECT_STATUS(xwdpicture::encodeXwd(testmodule::module(), short_rows, path.c_str(), options),
                statusBadFormat);
}

TEST(SaveCallbacks, RefuseWhatTheyCannotConvert) {
  HostBitmap* source = nullptr;
  ASSERT_STATUS(xwdHostBitmapCreate(4, 2, 8, 4, &source), statusOk);
  HostBitmap* converted = nullptr;
  uint8_t* rowBuffer = nullptr;
  ConversionContext* context = nullptr;
  uint32_t flags = saveFlagFilter;
  // Only 24-bit sources: the tool makes no other.
  EXPECT_STATUS(
      xwdpicture::toolPrepareSave(source, &converted, 8, &flags, &rowBuffer, 1, 0, 0, &context),
      statusBadBitsPerPixel);
  EXPECT_EQ(converted, nullptr);
  EXPECT_STATUS(xwdpicture::toolFinishSave(source, &converted, &flags, &rowBuffer, &context),
                statusOk);
  xwdHostBitmapDestroy(source);

  ASSERT_STATUS(xwdHostBitmapCreate(4, 2, 24, 12, &source), statusOk);
  ASSERT_STATUS(
      xwdpicture::toolPrepareSave(source, &converted, 4, &flags, &rowBuffer, 1, 0, 0, &context),
      statusOk);
  ASSERT_NE(converted, nullptr);
  ASSERT_NE(rowBuffer, nullptr);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(flags, uint32_t(saveFlagFilter));
  // The buffer holds one row of a bitmap of two.
  for (int32_t row : {-1, 2}) {
    EXPECT_STATUS(
        xwdpicture::toolFetchSaveRow(source, converted, rowBuffer, row, 1, flags, 0, 0, context),
        statusBadFormat)
        << row;
  }
  EXPECT_STATUS(
      xwdpicture::toolFetchSaveRow(source, converted, rowBuffer, 0, 2, flags, 0, 0, context),
      statusBadFormat);
  EXPECT_STATUS(
      xwdpicture::toolFetchSaveRow(source, converted, rowBuffer, 1, 1, flags, 0, 0, context),
      statusOk);
  // The rows are packed from the indices the context keeps.
  EXPECT_STATUS(
      xwdpicture::toolFetchSaveRow(source, converted, rowBuffer, 1, 1, flags, 0, 0, nullptr),
      statusNullArgument);
  EXPECT_STATUS(xwdpicture::toolFinishSave(source, &converted, &flags, &rowBuffer, &context),
                statusOk);
  EXPECT_EQ(converted, nullptr);
  EXPECT_EQ(rowBuffer, nullptr);
  EXPECT_EQ(context, nullptr);
  xwdHostBitmapDestroy(source);
}

}  // namespace
