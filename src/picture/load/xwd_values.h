// XWD files of one byte a pixel (8-bit ZPixmaps whose rows carry no padding,
// and 8-plane XYPixmaps merged to rows of exactly the width), loaded as the pixel values themselves
// with the colour of each of the 256 values, rather than as RGB: a screen of 8 bits becomes a
// palette PNG without a colour being looked up per pixel. Each value's colour is the host's own
// conversion of that value, so the picture is the RGB decode's.
#pragma once

#include <cstdint>

#include "colour_census.h"
#include "owned_bitmap.h"
#include "xwd_decode.h"
#include "xwdhost/module_loader.h"

namespace xwdpicture {

struct XwdValueImage {
  uint32_t width = 0;
  uint32_t height = 0;
  OwnedBitmap bitmap;            // width x height values, rows top to bottom
  uint8_t colours[256][3] = {};  // red, green, blue of each value
  bool undescribed[256] = {};    // values no colormap entry describes (black)
  ValueCensus census;            // of the loaded values
};

// statusFormatUnsupported when the file is not version 7 with one byte a
// delivered pixel. Any failure leaves nothing to release, and the caller
// decodes the file as RGB instead, which reports the failure in its own
// words; on success report is what decodeXwd would report.
int32_t decodeXwdValues(const XwdModule& module, const char* path, XwdValueImage* image,
                        XwdDecodeReport* report);
Status xwdValueImageRelease(XwdValueImage* image);

}  // namespace xwdpicture
