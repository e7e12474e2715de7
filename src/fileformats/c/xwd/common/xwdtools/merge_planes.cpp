#include "merge_planes.h"

namespace xwd {

Status mergePlanes(uint32_t planeCount, uint8_t* out, int32_t outLength,
                   const uint8_t* const* planes, int32_t planeLength) {
  return mergePlanesPlain(planeCount, out, outLength, planes, planeLength);
}

}  // namespace xwd
