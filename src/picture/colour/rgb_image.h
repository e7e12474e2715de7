// The tool's working image: 8-bit RGB, rows top to bottom, no padding.
#pragma once

#include <cstdint>
#include <vector>

#include "status_names.h"

namespace xwdpicture {

struct RgbImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgb;  // width x height x 3 bytes: red, green, blue
};

// An image of the given size, every pixel black, its pages made up front
// (fresh_bytes.h). statusNoMemory.
Status makeRgbImage(uint32_t width, uint32_t height, RgbImage* image);

}  // namespace xwdpicture
