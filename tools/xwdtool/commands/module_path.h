// Where the tool finds the filter module.
#pragma once

#include <string>

#include "xwdfilter/status.h"
#include "xwdhost/module_loader.h"

namespace xwdtool {

// XWDTOOL_MODULE when set and not empty; else lib/libxwdfilter.so beside the
// executable's bin/ directory, as both the build tree and an installed tree
// lay it out.
Status findModulePath(std::string* path);

// findModulePath, then xwdModuleOpen. On failure *message holds the lines to
// print: the loader's own words (dlerror) and how to name another module.
Status loadModule(XwdModule* module, std::string* message);

}  // namespace xwdtool
