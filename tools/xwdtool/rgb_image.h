// The tool's working image: 8-bit RGB, rows top to bottom, no padding.
#pragma once

#include <cstdint>
#include <vector>

namespace xwdtool {

struct RgbImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgb;  // width x height x 3 bytes: red, green, blue
};

}  // namespace xwdtool
