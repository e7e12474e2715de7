// A file's bytes described and loaded into RGB through the reference host
// library and the real module, and the colours a test expects, worked out
// from the values put in rather than by the library's own rules.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "xwdpicture/picture.h"

namespace rgbtest {

struct Decoded {
  Status describe = 0;
  Status load = 0;  // not run (0) when the description failed
  std::string problem;
  Status problemStatus = 0;
  uint32_t notes = 0;
  std::vector<uint8_t> rgb;  // width x height x 3, 0xEE where nothing landed
  uint64_t undescribed = 0;
  uint32_t rows = 0;
};

// Writes the bytes to a scratch file, describes it and loads it.
Decoded decode(const std::vector<uint8_t>& file);

struct Rgb {
  uint8_t red, green, blue;
  bool operator==(const Rgb& other) const {
    return red == other.red && green == other.green && blue == other.blue;
  }
};

// A field of `bits` bits spread over 0 to 255, rounded to nearest.
inline uint8_t spread(uint32_t value, uint32_t bits) {
  const double top = std::ldexp(1.0, int(bits)) - 1.0;
  return uint8_t(std::lround(double(value) * 255.0 / top));
}

struct Masks {
  uint32_t red, green, blue;
};

// A true-colour pixel's colour: each mask's field spread to 8 bits.
Rgb linear(uint32_t pixel, Masks masks);

// Index of the first pixel whose colour differs from expected, or -1; the
// colours of that pixel go to the failure message through `what`.
int64_t firstDifference(const std::vector<uint8_t>& rgb, const std::vector<Rgb>& expected,
                        std::string* what);

// A reproducible stream of pixel values (xorshift), masked to `bits` bits.
std::vector<uint32_t> randomPixels(size_t count, uint32_t bits, uint32_t seed);

}  // namespace rgbtest
