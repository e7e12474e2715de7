// Memory and palette calls of the format routines. The host is told the line
// and this family's source path with every block and palette it hands out.
#pragma once

#include "xwdfilter/host_kernel.h"

namespace xwd {
inline constexpr char16_t toolsSourcePath[] = u"src/fileformats/c/xwd/common/xwdtools";
}

#define XWD_TOOLS_ALLOC(count, size) hkAlloc((count), (size), __LINE__, ::xwd::toolsSourcePath)
#define XWD_TOOLS_FREE(block) hkFree((block), __LINE__, ::xwd::toolsSourcePath)
#define XWD_TOOLS_FREE_PALETTE(palette) hkFreePalette((palette), __LINE__, ::xwd::toolsSourcePath)
