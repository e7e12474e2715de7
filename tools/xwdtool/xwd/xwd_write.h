// The tool's images saved as XWD through the picture library.
#pragma once

#include <cstdint>
#include <string>

#include "rgb_image.h"
#include "xwdpicture/picture.h"

namespace xwdtool {

using xwdpicture::RgbImage;

struct EncodeOptions {
  int32_t formatCode = formatX11Dump;  // formatX11Dump (version 7) or formatX10Dump (version 6)
  int32_t bitsPerPixel = 0;            // 0: the library's default depth
  bool dither = false;                 // error diffusion when colours must be reduced
};

// The library's C record of the tool's image.
XwdPictureRgbImage pictureImage(const RgbImage& image);

// Writes path; *problem, when given, gets the library's line for a failure.
Status encodeXwd(const XwdModule& module, const RgbImage& image, const char* path,
                 const EncodeOptions& options, std::string* problem = nullptr);

// The depth a file is written at unless asked otherwise.
int32_t defaultXwdDepth(const RgbImage& image, int32_t formatCode);

// What writing at bitsPerPixel loses; "" when nothing.
std::string xwdColourLoss(const RgbImage& image, int32_t bitsPerPixel, bool dither);

}  // namespace xwdtool
