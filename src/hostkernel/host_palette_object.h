// The palette object behind a PaletteHandle: up to 256 colours, owned by
// whoever made it until hkFreePalette.
#pragma once

#include <cstdint>

#include "xwdfilter/host_records.h"

struct HostPalette {
  int32_t colorCount;  // 0 to 256
  ColorQuad colors[256];
};
