// The module's fltInfo asked of an open file.
#pragma once

#include "xwdpicture/picture.h"

namespace xwdpicture {

// fltInfo's status for the file; info, when not null, gets its report.
Status askFltInfo(const XwdModule& module, FileHandle file, XwdPictureInfo* info);

}  // namespace xwdpicture
