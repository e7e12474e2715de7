// Integers stored most significant byte first, as every XWD header field is.
#pragma once

#include <cstdint>

namespace xwd {

inline void storeBig16(uint8_t* at, uint32_t value) {
  at[0] = uint8_t(value >> 8);
  at[1] = uint8_t(value);
}

inline void storeBig32(uint8_t* at, uint32_t value) {
  at[0] = uint8_t(value >> 24);
  at[1] = uint8_t(value >> 16);
  at[2] = uint8_t(value >> 8);
  at[3] = uint8_t(value);
}

// A colour component widened to 16 bits: the 8-bit value in both bytes, so
// that full intensity is 0xFFFF and the high byte, which readers keep, is
// the value whichever byte order a reader takes.
inline uint32_t wideComponent(uint8_t value) {
  return uint32_t{value} * 257;
}

}  // namespace xwd
