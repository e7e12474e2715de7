/*
 * Changes a row in place, one byte or unit at a time, using only shifts and swaps, so results do
 * not depend on the machine's byte order.
 */
#include "row_transforms_plain.h"

#include <utility>

namespace xwd {

// Bit by bit rather than through the module's table, so that the table is
// checked too.
Status reverseRowBitsPlain(uint8_t* row, uint32_t length) {
  for (uint32_t k = 0; k < length; ++k) {
    uint8_t reversed = 0;
    // Bit 0 lands on 0x80, bit 1 on 0x40 and so on: 0x06 becomes 0x60.
    for (int bit = 0; bit < 8; ++bit)
      if (row[k] >> bit & 1)
        reversed |= uint8_t(0x80 >> bit);
    row[k] = reversed;
  }
  return statusOk;
}

Status reverseRowUnitsPlain(uint8_t* row, uint32_t length, uint32_t unitBytes) {
  // Other unit sizes are refused before the row is touched, even when length is 0.
  if (unitBytes != 2 && unitBytes != 4)
    return statusBadFormat;
  for (uint64_t s = 0; s + unitBytes < length; s += unitBytes) {
    if (unitBytes == 2) {
      std::swap(row[s], row[s + 1]);
    } else {
      std::swap(row[s], row[s + 3]);
      std::swap(row[s + 1], row[s + 2]);
    }
  }
  return statusOk;
}

// 0xA3 becomes 0x3A; the shift is done in int, and the cast drops the bits above the byte.
Status swapRowNibblesPlain(uint8_t* row, uint32_t length) {
  for (uint32_t k = 0; k < length; ++k)
    row[k] = uint8_t(row[k] << 4 | row[k] >> 4);
  return statusOk;
}

}  // namespace xwd
