// Alpha composited onto black, by the one formula both readers use (PNG
// through libpng's 8-bit straight samples, PAM at its own maximum): a sample
// c under alpha a, both of maximum m, becomes round(c x a / m).
#pragma once

#include <cstdint>

namespace xwdtool {

inline uint64_t compositeOnBlack(uint64_t sample, uint64_t alpha, uint64_t maximum) {
  return (sample * alpha + maximum / 2) / maximum;
}

}  // namespace xwdtool
