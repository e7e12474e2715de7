#include "export.h"
#include "xwdfilter/xwdfilter.h"

// Handed on to the host kernel with this entry's own address in place of the
// first argument.
XWD_EXPORT intptr_t VRAX_Load(void* /*a*/, uintptr_t b, uintptr_t c, uintptr_t d) {
  return hkModuleEntry(reinterpret_cast<void*>(&VRAX_Load), b, c, d);
}
