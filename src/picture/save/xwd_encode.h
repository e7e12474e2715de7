// Saving an RgbImage as an XWD file through the module's fltSave, with the
// tool's own save callbacks converting the image to the depth asked for.
#pragma once

#include <cstdint>

#include "rgb_image.h"
#include "xwdhost/module_loader.h"

namespace xwdpicture {

struct EncodeOptions {
  int32_t formatCode = 133;   // 133 version 7; 132 version 6
  int32_t bitsPerPixel = 24;  // 1, 4, 8, 16, 24, 32 (version 6: 1, 4, 8)
  bool dither = false;        // error diffusion when colours must be reduced
};

// Writes path (which the caller chooses; the tool renames it into place).
// Returns the module's status, or the callbacks' own failure. At 1, 4 and 8
// bits an image with no more colours than the depth holds keeps them exactly;
// otherwise 1 bit is black and white by brightness and 4 and 8 bits get a
// median-cut palette, error-diffused when dither is set. 16 bits rounds each
// component to the nearest 5-6-5 level; 24 and 32 bits are exact. The row
// layouts are those of save_callbacks.h.
int32_t encodeXwd(const XwdModule& module, const RgbView& image, const char* path,
                  const EncodeOptions& options);

// The depth a file is written at unless asked otherwise (formatCode 133 or
// 132): version 7 takes 8 bits for an image of up to 256 colours and 32 bits
// above that, the depths other XWD readers read exactly; version 6 the
// smallest depth that keeps the image exact, else 8 bits.
int32_t defaultXwdDepth(const RgbView& image, int32_t formatCode);

}  // namespace xwdpicture
