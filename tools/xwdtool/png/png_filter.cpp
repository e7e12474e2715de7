#include "png_filter.h"

#include <cstring>

namespace xwdtool {

namespace {

// |d| of a byte difference read as a signed byte.
inline uint32_t magnitude(uint8_t d) {
  return d < 128 ? d : 256u - d;
}

}  // namespace

Status filterPngRow(const uint8_t* previous, const uint8_t* row, size_t length,
                    uint32_t bytesPerPixel, bool choose, uint8_t* out) {
  if (row == nullptr || out == nullptr)
    return statusNullArgument;
  if (bytesPerPixel < 1 || bytesPerPixel > 8)
    return statusBadFormat;
  uint8_t* filtered = out + 1;
  if (!choose) {
    out[0] = pngFilterNone;
    std::memcpy(filtered, row, length);
    return statusOk;
  }
  const size_t lead = length < bytesPerPixel ? length : bytesPerPixel;
  // The first row: Up is None, and Sub is chosen on its own merits.
  uint64_t sub = 0, up = 0;
  for (size_t i = 0; i < lead; ++i) {
    sub += magnitude(row[i]);
    up += magnitude(uint8_t(row[i] - (previous != nullptr ? previous[i] : 0)));
  }
  // Plain loops over whole rows, written so that the compiler vectorises them.
  for (size_t i = lead; i < length; ++i)
    sub += magnitude(uint8_t(row[i] - row[i - bytesPerPixel]));
  if (previous != nullptr) {
    for (size_t i = lead; i < length; ++i)
      up += magnitude(uint8_t(row[i] - previous[i]));
  } else {
    for (size_t i = lead; i < length; ++i)
      up += magnitude(row[i]);
  }
  if (up <= sub) {
    out[0] = pngFilterUp;
    if (previous == nullptr) {
      std::memcpy(filtered, row, length);
    } else {
      for (size_t i = 0; i < length; ++i)
        filtered[i] = uint8_t(row[i] - previous[i]);
    }
  } else {
    out[0] = pngFilterSub;
    std::memcpy(filtered, row, lead);
    for (size_t i = lead; i < length; ++i)
      filtered[i] = uint8_t(row[i] - row[i - bytesPerPixel]);
  }
  return statusOk;
}

}  // namespace xwdtool
