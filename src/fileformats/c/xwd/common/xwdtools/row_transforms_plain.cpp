/*
 * Rewrites one row in place, a byte at a time: each byte mapped through reversedBits, bytes
 * exchanged inside units of 2 or 4, or the two nibbles of a byte exchanged.
 */
#include "dump_readers.h"
#include "row_transforms.h"

namespace xwd {

namespace {

void exchange(uint8_t* row, uint64_t a, uint64_t b) {
  uint8_t kept = row[a];
  row[a] = row[b];
  row[b] = kept;
}

}  // namespace

Status reverseRowBitsPlain(uint8_t* row, uint32_t length) {
  for (uint32_t k = 0; k < length; ++k)
    row[k] = reversedBits[row[k]];
  return statusOk;
}

Status reverseRowUnitsPlain(uint8_t* row, uint32_t length, uint32_t unitBytes) {
  if (unitBytes != 2 && unitBytes != 4)
    return statusBadFormat;
  for (uint64_t s = 0; s + unitBytes < length; s += unitBytes) {
    if (unitBytes == 2) {
      exchange(row, s, s + 1);
    } else {
      exchange(row, s, s + 3);
      exchange(row, s + 1, s + 2);
    }
  }
  return statusOk;
}

Status swapRowNibblesPlain(uint8_t* row, uint32_t length) {
  // The shift works on an int and the cast drops what passes bit 7: 0x2F gives 0x2F0 | 0x02 =
  // 0x2F2, stored as 0xF2.
  for (uint32_t k = 0; k < length; ++k)
    row[k] = uint8_t(row[k] << 4 | row[k] >> 4);
  return statusOk;
}

}  // namespace xwd
