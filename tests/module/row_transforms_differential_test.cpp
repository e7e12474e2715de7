// The word-wide row conversions against the byte-by-byte ones, on random rows
// of every length around the word and unit sizes, at every alignment, with
// guard bytes on both sides.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "expect_bytes.h"
#include "expect_status.h"
#include "row_transforms.h"
#include "row_transforms_plain.h"

namespace {

using Transform = Status (*)(uint8_t*, uint32_t, uint32_t);

// A whole-row conversion in the shape of the one that takes a unit size.
template <Status (*convert)(uint8_t*, uint32_t)>
Status wholeRow(uint8_t* row, uint32_t length, uint32_t) {
  return convert(row, length);
}

struct TransformCase {
  const char* name;
  Transform fast;
  Transform plain;
  uint32_t unitBytes;
};

const TransformCase transformCases[] = {
    {"bit reversal", wholeRow<xwd::reverseRowBits>, wholeRow<xwd::reverseRowBitsPlain>, 0},
    {"nibble exchange", wholeRow<xwd::swapRowNibbles>, wholeRow<xwd::swapRowNibblesPlain>, 0},
    {"16-bit units", xwd::reverseRowUnits, xwd::reverseRowUnitsPlain, 2},
    {"32-bit units", xwd::reverseRowUnits, xwd::reverseRowUnitsPlain, 4},
};

TEST(RowTransformsDifferential, AgreeWithThePlainFormsOnEveryLengthAndAlignment) {
  std::mt19937 random(20261222);
  std::vector<uint32_t> lengths;
  for (uint32_t length = 0; length <= 80; ++length)
    lengths.push_back(length);
  for (uint32_t length : {255u, 256u, 257u, 1023u, 1024u, 1025u, 4099u})
    lengths.push_back(length);
  const size_t guard = 16;
  for (const TransformCase& c : transformCases) {
    for (uint32_t length : lengths) {
      for (size_t offset = 0; offset < 8; ++offset) {
        std::vector<uint8_t> fast(guard + offset + length + guard);
        for (auto& byte : fast)
          byte = uint8_t(random());
        std::vector<uint8_t> plain = fast;
        ASSERT_STATUS(c.fast(fast.data() + guard + offset, length, c.unitBytes), statusOk);
        ASSERT_STATUS(c.plain(plain.data() + guard + offset, length, c.unitBytes), statusOk);
        ASSERT_BYTES(fast, plain) << c.name << ", length " << length << ", offset " << offset;
      }
    }
  }
}

TEST(RowTransformsDifferential, OtherUnitSizesAreRefusedUntouched) {
  for (uint32_t unitBytes : {0u, 1u, 3u, 8u}) {
    uint8_t row[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    const std::vector<uint8_t> before(row, row + 8);
    EXPECT_STATUS(xwd::reverseRowUnits(row, 8, unitBytes), statusBadFormat) << unitBytes;
    EXPECT_STATUS(xwd::reverseRowUnitsPlain(row, 8, unitBytes), statusBadFormat) << unitBytes;
    EXPECT_BYTES(std::vector<uint8_t>(row, row + 8), before) << unitBytes;
  }
}

// The unit ending on the last byte stays as read (the readers' reordering table).
TEST(RowTransformsDifferential, UnitsStopBeforeTheUnitEndingTheRow) {
  uint8_t row[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  ASSERT_STATUS(xwd::reverseRowUnits(row, 8, 4), statusOk);
  EXPECT_BYTES(std::vector<uint8_t>(row, row + 8), (std::vector<uint8_t>{3, 2, 1, 0, 4, 5, 6, 7}));
  uint8_t pairs[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  ASSERT_STATUS(xwd::reverseRowUnits(pairs, 8, 2), statusOk);
  EXPECT_BYTES(std::vector<uint8_t>(pairs, pairs + 8),
               (std::vector<uint8_t>{1, 0, 3, 2, 5, 4, 6, 7}));
}

}  // namespace
