#include <cstdlib>

#include "load_scope_hooks.h"
#include "xwdfilter/host_kernel.h"

// Memory from the C heap; a count x size that does not fit in 64 bits, or in
// the address space, gives null rather than a short block.
extern "C" void* hkAlloc(uint64_t count, uint64_t size, int32_t /*line*/,
                         const char16_t* /*file*/) {
  uint64_t total = 0;
  if (__builtin_mul_overflow(count, size, &total) || total > SIZE_MAX)
    return nullptr;
  void* block = std::malloc(total ? static_cast<size_t>(total) : 1);
  // Inside a load scope every block is recorded, so that the host can tell
  // how long a delivered row really is.
  if (XwdHostLoadScope* scope = xwdhost::currentLoadScope; scope != nullptr && block != nullptr) {
    if (!xwdhost::scopeRecordBlock(scope, reinterpret_cast<uintptr_t>(block), total)) {
      std::free(block);
      return nullptr;
    }
  }
  return block;
}

extern "C" int32_t hkFree(void* block, int32_t /*line*/, const char16_t* /*file*/) {
  if (XwdHostLoadScope* scope = xwdhost::currentLoadScope; scope != nullptr && block != nullptr)
    xwdhost::scopeForgetBlock(scope, reinterpret_cast<uintptr_t>(block));
  std::free(block);
  return 1;
}
