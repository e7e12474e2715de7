// What an output kind or depth loses of an image's colours, told in one
// warning line rather than silently.
#pragma once

#include <cstdint>
#include <string>

#include "image_kind.h"
#include "picture_names.h"
#include "rgb_image.h"
#include "status_names.h"

namespace xwdtool {

// *warning empty when the output holds every colour exactly; else what is
// lost, such as "more than 256 colours: reduced to a palette of 256 at 8
// bits a pixel". bitsPerPixel is the XWD depth to be written.
Status colourLoss(const RgbImage& image, ImageKind kind, int32_t bitsPerPixel, bool dither,
                  std::string* warning);

}  // namespace xwdtool
