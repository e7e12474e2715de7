#include "xwdfilter/host_kernel.h"

// This host offers no module-level services: whatever a module hands on
// through VRAX_Load is answered with 0 and nothing is done.
extern "C" intptr_t hkModuleEntry(void* /*entry*/, uintptr_t /*b*/, uintptr_t /*c*/,
                                  uintptr_t /*d*/) {
  return 0;
}
