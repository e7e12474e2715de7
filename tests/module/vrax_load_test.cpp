// VRAX_Load hands its call to the host kernel with its own address first.
#include <gtest/gtest.h>

#include <cstdint>

#include "fake_kernel.h"
#include "module_under_test.h"

namespace {

TEST(VraxLoad, HandsItsCallOnWithItsOwnAddressInPlaceOfTheFirst) {
  struct {
    uintptr_t a, b, c, d;
    intptr_t result;
  } cases[] = {
      {0x1111, 0x2222, 0x3333, 0x4444, 0x5EED},
      {0, 0, 0, 0, 0},
      {UINTPTR_MAX, UINTPTR_MAX, uintptr_t{1} << 63, 0x8000000000000001, -1},
      {0xAAAA, 0xDEADBEEFCAFEF00D, 1, UINTPTR_MAX, INTPTR_MIN},
  };
  const uint64_t self = reinterpret_cast<uintptr_t>(testmodule::module().vraxLoad);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    fake::reset();
    fake::kernel().moduleEntryResult = c.result;
    intptr_t result = testmodule::module().vraxLoad(reinterpret_cast<void*>(c.a), c.b, c.c, c.d);
    EXPECT_EQ(result, c.result);
    ASSERT_EQ(fake::kernel().calls.size(), 1u) << "nothing but the one call";
    const fake::Call& call = fake::kernel().calls[0];
    EXPECT_EQ(call.service, fake::Service::moduleEntry);
    EXPECT_EQ(call.args, (std::vector<uint64_t>{self, c.b, c.c, c.d}));
  }
  fake::reset();
}

}  // namespace
