// Version 7 XYPixmap plane rows are bytes_per_line long, as X pads them to
// bitmap_pad: equal to, shorter and longer than the row padded to 32 bits.
// A bytes_per_line too short for the row's pixels leaves the planes in rows
// padded to 32 bits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_names.h"
#include "expect_status.h"
#include "load_harness.h"

namespace {

using testsupport::PrintTo;

using testdump::X11Fields;

constexpr uint32_t width = 100, height = 2;

struct PlaneRowCase {
  const char* name;
  uint32_t planes, bytesPerLine;
  uint32_t planeRow;  // where each plane row lies in the file
};

const PlaneRowCase planeRowCases[] = {
    {"OnePlanePaddedTo32", 1, 16, 16},
    {"OnePlanePaddedTo8", 1, 13, 13},
    {"EightPlanesPaddedTo8", 8, 13, 13},
    {"EightPlanesPaddedTo16", 8, 14, 14},
    {"TwentyFourPlanesLonger", 24, 20, 20},
    {"ThirtyTwoPlanesPaddedTo32", 32, 16, 16},
    // Too short for 100 pixels: the rows padded to 32 bits.
    {"ThirtyTwoPlanesTooShort", 32, 12, 16},
    {"OnePlaneTooShort", 1, 1, 16},
};

// A byte for plane j, row i, byte b that no other place repeats often.
uint8_t planeByte(uint32_t j, uint32_t i, uint32_t b) {
  return uint8_t((j * 131 + i * 71 + b * 29 + 7) ^ (b >> 2));
}

using PlaneRows = loadtest::LoadTest;
class PlaneRowTest : public PlaneRows, public testing::WithParamInterface<PlaneRowCase> {};

// The delivered row is every bit position of the plane row as a pixel of
// `planes` bits, packed most significant bit first, the first plane in the
// file each pixel's top bit: worked out bit by bit here.
TEST_P(PlaneRowTest, PlanesLieBytesPerLineApartAndMergeWhole) {
  const PlaneRowCase& c = GetParam();
  X11Fields f{.pixmap_format = 1,
              .pixmap_depth = c.planes,
              .pixmap_width = width,
              .pixmap_height = height,
              .bitmap_pad = 8,
              .bits_per_pixel = c.planes,
              .bytes_per_line = c.bytesPerLine,
              .visual_class = 4};
  std::vector<uint8_t> file = testdump::x11Header(f);
  for (uint32_t j = 0; j < c.planes; ++j)
    for (uint32_t i = 0; i < height; ++i)
      for (uint32_t b = 0; b < c.planeRow; ++b)
        file.push_back(planeByte(j, i, b));
  const uint32_t merged = c.planes * c.planeRow;
  ASSERT_STATUS(run(file, merged), statusOk);

  std::vector<std::string> want;
  for (uint32_t i = 0; i < height; ++i) {
    std::vector<uint8_t> row(merged, 0);
    uint64_t out = 0;
    for (uint32_t x = 0; x < 8 * c.planeRow; ++x)
      for (uint32_t j = 0; j < c.planes; ++j, ++out) {
        const bool bit = planeByte(j, i, x / 8) >> (7 - x % 8) & 1;
        if (bit)
          row[out / 8] |= uint8_t(0x80 >> (out % 8));
      }
    want.push_back(testdump::hex(row));
  }
  EXPECT_EQ(rows(), want);
}

INSTANTIATE_TEST_SUITE_P(BytesPerLine, PlaneRowTest, testing::ValuesIn(planeRowCases),
                         testsupport::CaseName());

// The merged row follows bytes_per_line: one the merge cannot take is refused
// before anything is read, where the width alone would have fitted.
TEST_F(PlaneRows, AMergedRowBeyond31BitsOfBytesPerLineIsRefused) {
  X11Fields f{.pixmap_format = 1,
              .pixmap_depth = 8,
              .pixmap_width = width,
              .pixmap_height = 1,
              .bits_per_pixel = 8,
              .bytes_per_line = 0x10000000};
  EXPECT_STATUS(run(testdump::x11Header(f), 16), statusBadFormat);
  EXPECT_TRUE(sink.rows.empty());
}

}  // namespace
