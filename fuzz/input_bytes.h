// Numbers drawn one after another from a fuzz input; zeros once it runs out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fuzzinput {

struct Bytes {
  const uint8_t* data;
  size_t size;
  size_t at = 0;

  bool empty() const { return at >= size; }
  uint8_t u8() { return at < size ? data[at++] : 0; }
  uint32_t u32() {
    uint32_t value = 0;
    for (int k = 0; k < 4; ++k)
      value = value << 8 | u8();
    return value;
  }
  int32_t i32() { return int32_t(u32()); }
  // One of the listed values, or (for the last choice) any 32-bit number.
  template <size_t N>
  int32_t pick(const int32_t (&values)[N]) {
    uint8_t choice = u8();
    return choice < N ? values[choice] : (choice & 0x80 ? i32() : values[choice % N]);
  }
};

}  // namespace fuzzinput
