// The bit-by-bit plane merge: the oracle the tests and benchmarks check the
// module's mergePlanes against. It is not part of the module.
#pragma once

#include <cstdint>

#include "xwdfilter/status.h"

namespace xwd {

// mergePlanes one bit at a time, with the same arguments and results.
Status mergePlanesPlain(uint32_t planeCount, uint8_t* out, int32_t outLength,
                        const uint8_t* const* planes, int32_t planeLength);

}  // namespace xwd
