// `xwdtool bench-decode FILE...`: every file decoded through fltLoad into a
// bitmap of the rows the module delivers, and nothing more: no pixel
// conversion, no output. What bench/compare-peers.sh times.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xwdhost/module_loader.h"

namespace xwdtool {

// The length of the rows fltLoad delivers for the file at path, from its
// header: bytes_per_line of a version 7 row layout, pixmap_depth plane rows
// of its plane layout, the padded row of a version 6 file.
int32_t deliveredRowLength(const XwdModule& module, const char* path, uint64_t* length);

// Decodes path into a bitmap of its delivered rows, then releases it.
int32_t decodeToBitmap(const XwdModule& module, const char* path);

// The command: exit status 0 when every file decoded, 1 when one failed, 2 on
// a usage error or a missing module.
int runBenchDecode(const std::vector<std::string>& args);

}  // namespace xwdtool
