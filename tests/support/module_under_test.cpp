/*
 * Loads the module on the first call and returns that same object ever after; the static's
 * initialiser runs once even if several threads call together.
 */
#include "module_under_test.h"

#include <cstdio>
#include <cstdlib>

namespace testmodule {

const XwdModule& module() {
  static XwdModule loaded = [] {
    XwdModule m{};
    if (xwdModuleOpen(XWD_MODULE_PATH, &m) != statusOk) {
      std::fprintf(stderr, "cannot load the module %s\n", XWD_MODULE_PATH);
      std::abort();
    }
    return m;
  }();
  return loaded;
}

}  // namespace testmodule
