#include <cstdlib>

#include "xwdfilter/host_kernel.h"

// Memory from the C heap; a count x size that does not fit in 64 bits, or in
// the address space, gives null rather than a short block.
extern "C" void* hkAlloc(uint64_t count, uint64_t size, int32_t /*line*/,
                         const char16_t* /*file*/) {
  uint64_t total = 0;
  if (__builtin_mul_overflow(count, size, &total) || total > SIZE_MAX)
    return nullptr;
  return std::malloc(total ? static_cast<size_t>(total) : 1);
}

extern "C" int32_t hkFree(void* block, int32_t /*line*/, const char16_t* /*file*/) {
  std::free(block);
  return 1;
}
