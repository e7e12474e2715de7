// Palette colours from colormap entries.
#pragma once

#include <cstdint>

#include "xwdfilter/host_records.h"

namespace xwd {

// The high byte of each 16-bit intensity is its 8-bit value.
inline ColorQuad colorQuadFrom(uint16_t red, uint16_t green, uint16_t blue) {
  return ColorQuad{uint8_t(blue >> 8), uint8_t(green >> 8), uint8_t(red >> 8), 0};
}

}  // namespace xwd
