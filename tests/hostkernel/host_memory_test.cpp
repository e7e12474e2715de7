// Memory from the C heap: a size that cannot be had gives null, never a
// short block.
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "expect_status.h"
#include "xwdfilter/host_kernel.h"

namespace {

const char16_t here[] = u"tests/hostkernel/host_memory_test.cpp";

TEST(HostMemory, CountTimesSizeThatOverflowsGivesNull) {
  struct Case {
    uint64_t count, size;
  } cases[] = {{uint64_t{1} << 32, uint64_t{1} << 32},
               {UINT64_MAX, 2},
               {3, UINT64_MAX / 2},
               {UINT64_MAX, UINT64_MAX}};
  for (const Case& c : cases) {
    EXPECT_EQ(hkAlloc(c.count, c.size, __LINE__, here), nullptr) << c.count << " x " << c.size;
  }
}

TEST(HostMemory, BlocksHoldWhatWasAskedAndZeroBytesIsABlock) {
  struct Case {
    uint64_t count, size;
  } cases[] = {{0, 0}, {0, UINT64_MAX}, {UINT64_MAX, 0}, {1, 1}, {1000, 12}, {3, 1 << 20}};
  for (const Case& c : cases) {
    void* block = hkAlloc(c.count, c.size, __LINE__, here);
    ASSERT_NE(block, nullptr) << c.count << " x " << c.size;
    // Under AddressSanitizer a block shorter than asked shows here.
    std::memset(block, 0x5A, size_t(c.count * c.size));
    EXPECT_STATUS(hkFree(block, __LINE__, here), statusOk);
  }
  EXPECT_STATUS(hkFree(nullptr, __LINE__, here), statusOk);
}

}  // namespace
