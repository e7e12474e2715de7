// The sample files kept in the repository: what fltInfo reports for each, and
// that each loads whole, with the colours its colormap holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "expect_bytes.h"
#include "expect_status.h"
#include "fake_kernel.h"
#include "module_under_test.h"

namespace {

// A file that cannot be opened gives an empty vector, which the test asserts against before it
// goes on.
std::vector<uint8_t> readSample(const std::string& name) {
  std::ifstream in(std::string(XWD_SAMPLES_DIR) + "/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct Sample {
  const char* name;
  int32_t formatCode, width, height, bitsPerPixel;
  // For the 24-bit sample 256 is 8 rows of 32 bytes, where tightly packed pixels would take 24
  // bytes a row.
  uint64_t dataSize;
  bool colormap;  // black, red, green, blue
};

const Sample samples[] = {
    {"pseudocolor-v7.xwd", 133, 16, 16, 8, 256, true},
    {"truecolor-v7.xwd", 133, 8, 8, 24, 256, false},
    {"zformat-v6.xwd", 132, 16, 16, 8, 256, true},
};

TEST(Samples, ReportAndLoadAsTheirFieldListsSay) {
  for (const Sample& s : samples) {
    SCOPED_TRACE(s.name);
    // Each sample starts from a fresh fake kernel, since the palette check below expects exactly
    // one call.
    fake::reset();
    std::vector<uint8_t> bytes = readSample(s.name);
    ASSERT_FALSE(bytes.empty());
    fake::kernel().files[s.name] = bytes;

    FileHandle file = fake::hostOpen(s.name);
    ImageFileInfo info;
    std::memset(&info, 0, sizeof info);
    InfoRequest request;
    std::memset(&request, 0, sizeof request);
    request.file = file;
    request.info = &info;
    ASSERT_STATUS(testmodule::module().info(&request), statusOk);
    EXPECT_EQ(info.formatCode, s.formatCode);
    EXPECT_EQ(info.width, s.width);
    EXPECT_EQ(info.height, s.height);
    EXPECT_EQ(info.bitsPerPixel, s.bitsPerPixel);
    uint64_t dataSize = 0;
    XWD_GET_FIELD(&dataSize, &info, ImageFileInfo, dataSize);
    EXPECT_EQ(dataSize, s.dataSize);
    // The test opened this handle itself, so it closes it before the load; leftovers must come
    // back empty afterwards.
    hkClose(file);

    HostBitmap bitmap;
    std::memset(&bitmap, 0, sizeof bitmap);
    fake::RowSink sink;
    // The width is a full row at 8 bits per pixel, the depth of the samples whose row content is
    // compared. For the 24-bit sample just the number of rows is checked.
    sink.rowBytes = uint32_t(s.width);
    std::vector<uint8_t> load = fake::loadRequestBytes(s.name, &bitmap, &sink);
    ASSERT_STATUS(testmodule::module().load(reinterpret_cast<LoadRequest*>(load.data())), statusOk);
    EXPECT_EQ(sink.rows.size(), size_t(s.height));
    EXPECT_EQ(fake::leftovers(), "");
    if (!s.colormap)
      continue;
    std::vector<fake::Call> made = fake::callsOf(fake::Service::paletteFromColors);
    ASSERT_EQ(made.size(), 1u);
    // The colormap may hold more entries than four; the first four are the ones compared.
    ASSERT_GE(made[0].colors.size(), 4u);
    // Blue comes first, so {0, 0, 255} at index 1 is red.
    const uint8_t want[4][3] = {{0, 0, 0}, {0, 0, 255}, {0, 255, 0}, {255, 0, 0}};  // b, g, r
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(made[0].colors[k].blue, want[k][0]) << k;
      EXPECT_EQ(made[0].colors[k].green, want[k][1]) << k;
      EXPECT_EQ(made[0].colors[k].red, want[k][2]) << k;
    }
    // Row 1: the diagonal's index 0, then the left quadrant's 0, the right's 1.
    std::vector<uint8_t> row1(16, 0);
    // Columns 8 to 15 hold index 1, while columns 0 to 7 keep the zeros from the constructor.
    std::fill(row1.begin() + 8, row1.end(), 1);
    EXPECT_BYTES(sink.rows.at(1), row1);
  }
  // The last sample's file and calls are cleared, so they do not reach a later test.
  fake::reset();
}

}  // namespace
