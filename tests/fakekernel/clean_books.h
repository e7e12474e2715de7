// A test on the fake kernel that starts from fresh books and ends with every
// block, palette and file released.
#pragma once

#include <gtest/gtest.h>

#include "fake_kernel.h"

namespace fake {

template <class Base = testing::Test>
class CleanBooksTest : public Base {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { EXPECT_EQ(leftovers(), ""); }
};

// The same for a table of cases.
template <class Case>
using CleanBooksCaseTest = CleanBooksTest<testing::TestWithParam<Case>>;

}  // namespace fake
