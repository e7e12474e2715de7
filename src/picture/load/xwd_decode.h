// Loading an XWD file through the module's fltInfo and fltLoad into an
// RgbImage, its pixels read as the file's own header describes them.
#pragma once

#include <cstdint>
#include <string>

#include "rgb_image.h"
#include "xwdfilter/xwdfilter.h"
#include "xwdhost/module_loader.h"
#include "xwdpicture/pixel_description.h"

namespace xwdpicture {

// What fltInfo reported, in the host's own record, and what the header says
// of the pixels (without the colormap's entries: `pixels.colors` is null).
struct XwdInfo {
  int32_t formatCode = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;   // fltInfo's: the depth; pixels.bitsPerPixel is the header's
  uint64_t dataSize = 0;      // fltInfo's 32-bit product; pixels.dataSize is the file's
  char compression[21] = {};  // the report's UTF-16 name, kept where it is ASCII
  XwdPictureDescription pixels{};
};

// What a decode chose or met that the picture alone does not show.
struct XwdDecodeReport {
  uint64_t undescribedPixels = 0;  // values no colormap entry describes, shown black
  uint32_t notes = 0;              // xwdPictureNote* bits
  std::string problem;             // why a header or file was refused, when it was
};

// Opens path once with hkOpen and asks fltInfo and the header about it.
int32_t describeXwd(const XwdModule& module, const char* path, XwdInfo* info);
// describeXwd, then fltLoad with every row turned into RGB as it arrives.
// A file too short for its image data is refused first (statusTruncated,
// the sizes in report->problem). info and report may be null.
int32_t decodeXwd(const XwdModule& module, const char* path, RgbImage* image, XwdInfo* info,
                  XwdDecodeReport* report = nullptr);

// Told the image's size once the header has passed, before the first row.
typedef Status (*XwdRowsStart)(void* context, uint32_t width, uint32_t height);
// decodeXwd with every row handed to sink as it arrives instead of kept: no
// image of the whole file is made. start and sink get context; report is
// decodeXwd's.
int32_t decodeXwdRows(const XwdModule& module, const char* path, XwdRowsStart start,
                      XwdPictureRowSink sink, void* context, XwdDecodeReport* report = nullptr);

}  // namespace xwdpicture
