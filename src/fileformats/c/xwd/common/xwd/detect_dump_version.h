// Telling version 7 from version 6 and both from anything else.
#pragma once

#include <cstdint>

#include "xwdfilter/host_records.h"

namespace xwd {

// Reads the first eight bytes (header_size, file_version) and sets *version to
// 7 or 6; leaves the file just after the eighth byte.
Status detectDumpVersion(FileHandle file, uint32_t* version);

}  // namespace xwd
