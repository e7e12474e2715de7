// 16-bit pixels of 5 bits red, 6 green, 5 blue (red in the top bits). A
// component widens to 8 bits spread evenly over 0 to 255, as the host reads
// every channel, and narrows to the nearest level, so a widened value narrows
// back to itself.
#pragma once

#include <cstdint>

namespace xwdpicture {

inline uint8_t widen5(uint32_t v) {
  return uint8_t(((v & 31) * 255 + 15) / 31);
}
inline uint8_t widen6(uint32_t v) {
  return uint8_t(((v & 63) * 255 + 31) / 63);
}
inline uint32_t narrow5(uint8_t v) {
  return (uint32_t(v) * 31 + 127) / 255;
}
inline uint32_t narrow6(uint8_t v) {
  return (uint32_t(v) * 63 + 127) / 255;
}

inline uint16_t packRgb565(uint8_t red, uint8_t green, uint8_t blue) {
  return uint16_t(narrow5(red) << 11 | narrow6(green) << 5 | narrow5(blue));
}

}  // namespace xwdpicture
