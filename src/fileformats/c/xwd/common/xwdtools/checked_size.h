// Sizes derived from header fields are attacker's numbers: every sum and
// product is checked, and an overflow is a refusal, never a wrap.
#pragma once

#include <cstdint>

namespace xwd {

// True when a + b or a x b does not fit in 64 bits; *out holds the result otherwise.
inline bool addOverflows(uint64_t a, uint64_t b, uint64_t* out) {
  return __builtin_add_overflow(a, b, out);
}
inline bool mulOverflows(uint64_t a, uint64_t b, uint64_t* out) {
  return __builtin_mul_overflow(a, b, out);
}

}  // namespace xwd
