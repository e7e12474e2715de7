// Loading an XWD file through the module's fltInfo and fltLoad into an
// RgbImage, by the host pixel conventions of every depth the module delivers.
#pragma once

#include <cstdint>

#include "rgb_image.h"
#include "xwdfilter/xwdfilter.h"
#include "xwdhost/module_loader.h"

namespace xwdtool {

// What fltInfo reported, in the host's own record.
struct XwdInfo {
  int32_t formatCode = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;
  uint64_t dataSize = 0;
  char compression[21] = {};  // the report's UTF-16 name, kept where it is ASCII
};

// Opens path with hkOpen and asks fltInfo about it.
int32_t describeXwd(const XwdModule& module, const char* path, XwdInfo* info);
// describeXwd, then fltLoad into a bitmap sized from the report, then RGB.
// info may be null.
int32_t decodeXwd(const XwdModule& module, const char* path, RgbImage* image, XwdInfo* info);

}  // namespace xwdtool
