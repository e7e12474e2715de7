// The host's reading of the rows the module delivers: which bytes make a
// pixel, and which colour a pixel value is, for every depth.
//
// All of it follows from what fltInfo reports. Version 6 rows hold
// depth-bit pixels packed most significant bit first. A version 7 file whose
// stored row (dataSize / height) cannot hold width pixels of depth bits is a
// plane layout: its rows arrive merged, depth-bit pixels packed most
// significant bit first. Every other version 7 row is as stored: pixels of
// fewer than 8 bits most significant bit first, of 8 bits and more
// little-endian (the byte order of the X servers that write these dumps).
#pragma once

#include <cstdint>

#include "rgb_image.h"
#include "xwd_decode.h"
#include "xwdhost/host_kernel_reference.h"

namespace xwdtool {

struct PixelLayout {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 0;         // significant bits of a pixel value
  uint32_t bitsPerPixel = 0;  // bits a pixel takes in a delivered row
  uint32_t rowBytes = 0;      // bytes of one delivered row
  bool littleEndian = false;  // whole-byte pixels, least significant byte first
  bool planeLayout = false;   // a version 7 plane layout, rows merged by the module
};

// pixmapFormat is the version 7 header's (0, 1, 2), or -1 when unknown. Only
// an image so narrow that one plane row could also hold a row of pixels needs
// it: there 1 chooses the plane layout. statusUnsupportedDepth for a depth
// outside 1 to 32, statusImageTooLarge or statusInconsistentHeader when the
// reported sizes allow no layout.
Status choosePixelLayout(const XwdInfo& info, int32_t pixmapFormat, PixelLayout* layout);

// rows: height rows of rowBytes bytes. A depth of at most 8 is a palette index
// (grey levels when the bitmap has no palette or an empty one, black beyond
// the palette); a wider pixel is red, green and blue from its top bits down
// (16: 5-6-5, 15: 5-5-5, 24: 8-8-8, 32: the low 24 bits as 8-8-8).
Status rowsToRgb(const PixelLayout& layout, const XwdHostPaletteCopy& palette, const uint8_t* rows,
                 RgbImage* image);

}  // namespace xwdtool
