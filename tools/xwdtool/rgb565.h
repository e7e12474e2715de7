// 16-bit pixels of 5 bits red, 6 green, 5 blue (red in the top bits). A
// component widens to 8 bits by repeating its top bits, and narrows to the
// nearest level, so a widened value narrows back to itself.
#pragma once

#include <cstdint>

namespace xwdtool {

inline uint8_t widen5(uint32_t v) {
  return uint8_t((v & 31) << 3 | (v & 31) >> 2);
}
inline uint8_t widen6(uint32_t v) {
  return uint8_t((v & 63) << 2 | (v & 63) >> 4);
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

// True when the colour survives packing and widening unchanged.
inline bool exactIn565(uint8_t red, uint8_t green, uint8_t blue) {
  return widen5(narrow5(red)) == red && widen6(narrow6(green)) == green &&
         widen5(narrow5(blue)) == blue;
}

}  // namespace xwdtool
