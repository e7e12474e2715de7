// What the shared checks say when they fail: statuses by name, byte strings
// and rows in hex from a little before where they part.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "expect_bytes.h"
#include "expect_status.h"

namespace {

TEST(ExpectStatus, AFailureNamesWhatCameAndWhatWasWanted) {
  // The macro passes only if its statement raises exactly one non-fatal failure whose message
  // contains the given text. The text includes the expression as written in the source.
  EXPECT_NONFATAL_FAILURE(EXPECT_STATUS(statusBadFormat, statusOk),
                          "statusBadFormat is bad format (-9), want ok (1)");
  EXPECT_NONFATAL_FAILURE(EXPECT_STATUS_NE(statusOk, statusOk),
                          "statusOk is ok (1), want anything else");
  // A VRAX_Load result is as wide as a pointer.
  EXPECT_NONFATAL_FAILURE(EXPECT_STATUS(int64_t{1} << 40, statusOk),
                          "is status 1099511627776, want ok (1)");
  // Outside the wrapper, so a check that complained about equal statuses would fail this test
  // directly.
  EXPECT_STATUS(statusReadFailed, statusReadFailed);
}

// Each byte equals its own index, so the hex in a message tells which offset it came from.
const std::vector<uint8_t> counted = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                      14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,
                                      28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40};

TEST(ExpectBytes, AFailureShowsBothInHexWhereTheyPart) {
  EXPECT_NONFATAL_FAILURE(
      EXPECT_BYTES((std::vector<uint8_t>{0x12, 0x34, 0xFF}),
                   (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78})),
      "at byte 2 (it has 3 bytes, want 4)\n  have 12 34 FF\n  want 12 34 56 78");
  std::vector<uint8_t> changed = counted;
  // The message starts 8 bytes before the difference: 20 - 8 = 12, hence 0C after the dots. A
  // difference nearer the start, like the one at byte 2 above, is shown from byte 0 without dots.
  changed[20] = 0xEE;
  EXPECT_NONFATAL_FAILURE(EXPECT_BYTES(changed, counted),
                          "changed differs from counted at byte 20 (it has 41 bytes, want 41)\n"
                          "  have ... 0C 0D 0E 0F 10 11 12 13 EE 15");
  EXPECT_NONFATAL_FAILURE(EXPECT_BYTES(std::vector<uint8_t>{}, counted),
                          "at byte 0 (it has 0 bytes, want 41)\n  have (no bytes)\n"
                          "  want 00 01 02 03");
  EXPECT_BYTES(counted, counted);
}

TEST(ExpectBytes, RowsNameTheFirstRowThatDiffers) {
  using Rows = std::vector<std::vector<uint8_t>>;
  EXPECT_NONFATAL_FAILURE(
      EXPECT_BYTES((Rows{{1, 2}, {3, 4}}), (Rows{{1, 2}, {3, 5}})),
      "in row 1 at byte 1 (it has 2 bytes, want 2)\n  have 03 04\n  want 03 05");
  // The rows both sides have are equal here, so the difference in row count must be reported by
  // itself.
  EXPECT_NONFATAL_FAILURE(EXPECT_BYTES((Rows{{1, 2}}), (Rows{{1, 2}, {3, 5}})), ": 1 rows, want 2");
}

}  // namespace
