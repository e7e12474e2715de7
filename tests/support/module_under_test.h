// The built module, loaded once per test process as a host loads it.
#pragma once

#include "xwdhost/module_loader.h"

namespace testmodule {

// Aborts the test run when the module cannot be loaded.
const XwdModule& module();

}  // namespace testmodule
