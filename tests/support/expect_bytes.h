// Byte strings and rows compared as hex, so that a failure shows where they
// part rather than two lists of characters:
//   file differs from want at byte 100 (it has 156 bytes, want 157)
//     have ... 00 01 02 03 FF 05
//     want ... 00 01 02 03 04 05
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace testsupport {

// The checks behind the macros below.
testing::AssertionResult bytesAre(const char* actualText, const char* wantText,
                                  const std::vector<uint8_t>& actual,
                                  const std::vector<uint8_t>& want);
testing::AssertionResult bytesAre(const char* actualText, const char* wantText,
                                  const std::vector<std::vector<uint8_t>>& actual,
                                  const std::vector<std::vector<uint8_t>>& want);

}  // namespace testsupport

#define EXPECT_BYTES(actual, want) EXPECT_PRED_FORMAT2(::testsupport::bytesAre, actual, want)
#define ASSERT_BYTES(actual, want) ASSERT_PRED_FORMAT2(::testsupport::bytesAre, actual, want)
