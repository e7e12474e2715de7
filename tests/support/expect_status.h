// Statuses compared by name, so that a failure reads
//   fltLoad(&request) is bad format (-9), want ok (1)
// rather than two bare numbers. Status is an int32_t: a PrintTo of its own
// would print every int32_t of every test, hence checks of their own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "xwdfilter/status.h"

namespace testsupport {

// The name of a status as the tool prints it; a value beyond 32 bits (a
// VRAX_Load result) by its number.
std::string statusText(int64_t status);

// The checks behind the macros below; 64-bit so that an intptr_t result
// compares without narrowing.
testing::AssertionResult statusIs(const char* actualText, const char* wantText, int64_t actual,
                                  int64_t want);
testing::AssertionResult statusIsNot(const char* actualText, const char* otherText, int64_t actual,
                                     int64_t other);

}  // namespace testsupport

#define EXPECT_STATUS(actual, want) EXPECT_PRED_FORMAT2(::testsupport::statusIs, actual, want)
#define ASSERT_STATUS(actual, want) ASSERT_PRED_FORMAT2(::testsupport::statusIs, actual, want)
#define EXPECT_STATUS_NE(actual, other) \
  EXPECT_PRED_FORMAT2(::testsupport::statusIsNot, actual, other)
