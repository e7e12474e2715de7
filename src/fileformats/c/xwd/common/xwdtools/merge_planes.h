// Merging one row of each of N bit planes into a row of packed N-bit pixels.
#pragma once

#include <cstdint>

#include "xwdfilter/status.h"

namespace xwd {

// planes[j] is plane j in file order; the last plane gives each pixel's most
// significant bit. Only the low 8 bits of planeCount count. Fills outLength
// bytes of out and stops when out is full or the planes are exhausted.
Status mergePlanes(uint32_t planeCount, uint8_t* out, int32_t outLength,
                   const uint8_t* const* planes, int32_t planeLength);

}  // namespace xwd
