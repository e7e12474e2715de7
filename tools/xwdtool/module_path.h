// Where the tool finds the filter module.
#pragma once

#include <string>

#include "xwdfilter/status.h"

namespace xwdtool {

// XWDTOOL_MODULE when set and not empty; else lib/libxwdfilter.so beside the
// executable's bin/ directory, as both the build tree and an installed tree
// lay it out.
Status findModulePath(std::string* path);

}  // namespace xwdtool
