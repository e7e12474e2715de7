// Saved through fltSave, loaded back through fltLoad: the same rows and the
// same colours at every depth of both versions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_names.h"
#include "clean_books.h"
#include "expect_bytes.h"
#include "expect_status.h"
#include "fake_kernel.h"
#include "module_under_test.h"
#include "save_scripted_host.h"

namespace {

using testsupport::PrintTo;

using savehost::Save;

// The row length is stated per case instead of computed, so that saver and loader are both held to
// a number that neither of them supplies.
struct TripCase {
  int32_t formatCode, bits;
  int32_t rowBytes;  // what each reader expects for a width of 10
};
std::string caseName(const TripCase& c) {
  return "Code" + std::to_string(c.formatCode) + "Bits" + std::to_string(c.bits);
}

// Rows are padded to a multiple of 4 bytes. Ten pixels at 4 bits take 5 bytes and become 8; at 24
// bits they take 30 and become 32; at 16 bits the 20 bytes already fit.
const TripCase tripCases[] = {
    {formatX11Dump, 1, 4},    {formatX11Dump, 4, 8},    {formatX11Dump, 8, 12},
    {formatX11Dump, 16, 20},  {formatX11Dump, 24, 32},  {formatX11Dump, 32, 40},
    {formatX10Dump, 1, 4},    {formatX10Dump, 4, 8},    {formatX10Dump, 8, 12},
    {formatX10DumpAlt, 1, 4}, {formatX10DumpAlt, 4, 8}, {formatX10DumpAlt, 8, 12},
};

using SaveRoundTrip = fake::CleanBooksCaseTest<TripCase>;

// The save leaves its file in the fake kernel and the load opens it by the same name, so the
// kernel must not be reset between the two. An error made alike in saving and loading would cancel
// out here; the layout tests check the bytes themselves.
TEST_P(SaveRoundTrip, LoadsBackTheSameRowsAndColours) {
  const TripCase& c = GetParam();
  constexpr int32_t height = 4;
  Save save;
  save.formatCode = c.formatCode;
  save.bitsPerPixel = c.bits;
  save.sourceHeight = height;
  save.host.width = 10;
  save.host.height = height;
  save.host.bytesPerLine = c.rowBytes;
  // The loop below fills one quad per table entry, and the components wrap at 256. Entry 1 becomes
  // blue 254, green 131, red 11.
  save.host.contextColors = c.bits <= 8 ? 1u << c.bits : 0;
  // Colours with high bits set and every component different.
  for (uint32_t i = 0; i < save.host.contextColors; ++i)
    save.host.colors.push_back(
        ColorQuad{uint8_t(255 - i), uint8_t(0x80 + i * 3), uint8_t(i * 11), 0x5A});
  ASSERT_STATUS(save.run(), statusOk);

  fake::RowSink sink;
  sink.rowBytes = uint32_t(c.rowBytes);
  std::vector<uint8_t> bitmap(0x48, 0);
  HostBitmap* target = reinterpret_cast<HostBitmap*>(bitmap.data());
  std::vector<uint8_t> request = fake::loadRequestBytes(save.fileName.c_str(), target, &sink);
  ASSERT_STATUS(testmodule::module().load(reinterpret_cast<LoadRequest*>(request.data())),
                statusOk);

  // This stops the test on a wrong row count, because the loop below indexes the rows without a
  // check.
  ASSERT_EQ(sink.rows.size(), size_t(height));
  for (int32_t r = 0; r < height; ++r)
    EXPECT_BYTES(sink.rows[r], savehost::rowContent(r, uint32_t(c.rowBytes))) << "row " << r;

  // The fake kernel files palettes under the address of the bitmap, so the lookup needs the same
  // pointer that went into the load request.
  const fake::BitmapPalette& palette = fake::kernel().bitmapPalettes[target];
  // Above 8 bits the pixels carry their own colours, so the load must not attach a palette.
  if (c.bits > 8) {
    EXPECT_FALSE(palette.hasPalette);
    EXPECT_EQ(palette.count, 0);
    return;
  }
  ASSERT_TRUE(palette.hasPalette);
  EXPECT_EQ(palette.count, 1 << c.bits);
  ASSERT_EQ(palette.palette.colors.size(), size_t(1) << c.bits);
  for (uint32_t i = 0; i < save.host.contextColors; ++i) {
    // Blue, green and red are compared but not the fourth byte: the writers ignore it, so the 0x5A
    // put in above need not come back.
    const ColorQuad& have = palette.palette.colors[i];
    const ColorQuad& want = save.host.colors[i];
    EXPECT_EQ(have.blue, want.blue) << "colour " << i;
    EXPECT_EQ(have.green, want.green) << "colour " << i;
    EXPECT_EQ(have.red, want.red) << "colour " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryDepth, SaveRoundTrip, testing::ValuesIn(tripCases),
                         testsupport::CaseName());

}  // namespace
