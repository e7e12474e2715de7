// The interface headers compiled as C11, run against the fake kernel.
#include <gtest/gtest.h>

#include "fake_kernel.h"
#include "interface_c.h"

TEST(CInterface, HeadersCompileAsCAndAgreeWithTheDocumentedLayout) {
  fake::reset();
  EXPECT_EQ(xwdCInterfaceFailures(), 0);
  EXPECT_EQ(fake::leftovers(), "");
  fake::reset();
}
