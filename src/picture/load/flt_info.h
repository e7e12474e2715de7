// The module's fltInfo asked of an open file, as every host of the tool's
// code asks it before reading the header itself.
#pragma once

#include "xwd_decode.h"

namespace xwdpicture {

// fltInfo's status for the file; info, when not null, gets its report.
int32_t askFltInfo(const XwdModule& module, FileHandle file, XwdInfo* info);

}  // namespace xwdpicture
