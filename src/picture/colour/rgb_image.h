// Images of 8-bit RGB, rows top to bottom, no padding: one that owns its
// pixels, and a view of pixels held elsewhere, which is what everything that
// only reads an image takes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "status_names.h"

namespace xwdpicture {

struct RgbView {
  uint32_t width = 0;
  uint32_t height = 0;
  std::span<const uint8_t> rgb;  // width x height x 3 bytes: red, green, blue
};

struct RgbImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgb;  // width x height x 3 bytes: red, green, blue

  operator RgbView() const { return RgbView{width, height, rgb}; }
};

// An image of the given size, every pixel black, its pages made up front
// (fresh_bytes.h). statusNoMemory.
Status makeRgbImage(uint32_t width, uint32_t height, RgbImage* image);

}  // namespace xwdpicture
