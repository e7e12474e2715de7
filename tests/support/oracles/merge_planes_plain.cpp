#include "merge_planes_plain.h"

#include <cstring>

namespace xwd {

// One source cursor serves every plane; output bits fill each byte from its
// most significant bit down, the last plane first.
Status mergePlanesPlain(uint32_t planeCount, uint8_t* out, int32_t outLength,
                        const uint8_t* const* planes, int32_t planeLength) {
  if (!out || !planes)
    return statusNullArgument;
  if (outLength <= 0)
    return statusOk;
  std::memset(out, 0, static_cast<size_t>(outLength));
  const uint32_t count = planeCount & 0xFF;
  int64_t outByte = 0;
  int outBit = 7;
  for (int64_t sourceByte = 0; sourceByte < planeLength; ++sourceByte) {
    for (int sourceBit = 7; sourceBit >= 0; --sourceBit) {
      for (uint32_t j = count; j-- > 0;) {
        if (planes[j][sourceByte] >> sourceBit & 1)
          out[outByte] |= uint8_t(1u << outBit);
        if (--outBit < 0) {
          outBit = 7;
          if (++outByte == outLength)
            return statusOk;
        }
      }
    }
  }
  return statusOk;
}

}  // namespace xwd
