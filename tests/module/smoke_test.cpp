#include <gtest/gtest.h>

#include "fake_kernel.h"
#include "module_under_test.h"

TEST(ModuleSmoke, LoadsThroughTheFakeKernel) {
  fake::reset();
  EXPECT_NE(testmodule::module().info, nullptr);
}
