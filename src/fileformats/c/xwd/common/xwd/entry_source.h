// Memory calls of the entry points carry this family's own source path.
#pragma once

#include "xwdfilter/host_kernel.h"

namespace xwd {
inline constexpr char16_t entrySourcePath[] = u"src/fileformats/c/xwd/common/xwd";
}

#define XWD_ENTRY_ALLOC(count, size) hkAlloc((count), (size), __LINE__, ::xwd::entrySourcePath)
#define XWD_ENTRY_FREE(block) hkFree((block), __LINE__, ::xwd::entrySourcePath)
