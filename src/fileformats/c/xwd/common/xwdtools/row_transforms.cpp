#include "row_transforms.h"

#include <cstring>

#include "dump_readers.h"

namespace xwd {

// Eight bytes at a time through one 64-bit word, loaded and stored with
// memcpy so that rows of any alignment are fine; the last few bytes go singly.

namespace {

inline uint64_t load64(const uint8_t* at) {
  uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

inline void store64(uint8_t* at, uint64_t word) {
  std::memcpy(at, &word, sizeof word);
}

// Exchanges the bit groups selected by mask with those `shift` bits above them.
inline uint64_t swapGroups(uint64_t word, uint64_t mask, unsigned shift) {
  return (word >> shift & mask) | (word & mask) << shift;
}

}  // namespace

Status reverseRowBits(uint8_t* row, uint32_t length) {
  uint32_t k = 0;
  for (; k + 8 <= length; k += 8) {
    uint64_t word = load64(row + k);
    word = swapGroups(word, 0x5555555555555555ull, 1);
    word = swapGroups(word, 0x3333333333333333ull, 2);
    word = swapGroups(word, 0x0F0F0F0F0F0F0F0Full, 4);
    store64(row + k, word);
  }
  for (; k < length; ++k)
    row[k] = reversedBits[row[k]];
  return statusOk;
}

Status reverseRowUnits(uint8_t* row, uint32_t length, uint32_t unitBytes) {
  if (unitBytes != 2 && unitBytes != 4)
    return statusBadFormat;
  if (length <= unitBytes)
    return statusOk;
  // Units that end before the last byte: (length - 1) / unitBytes of them.
  const uint32_t end = (length - 1) / unitBytes * unitBytes;
  uint32_t k = 0;
  for (; k + 8 <= end; k += 8) {
    uint64_t word = load64(row + k);
    if (unitBytes == 2) {
      word = swapGroups(word, 0x00FF00FF00FF00FFull, 8);
    } else {
      word = __builtin_bswap64(word);
      word = word >> 32 | word << 32;
    }
    store64(row + k, word);
  }
  for (; k < end; k += unitBytes) {
    if (unitBytes == 2) {
      uint8_t kept = row[k];
      row[k] = row[k + 1];
      row[k + 1] = kept;
    } else {
      uint32_t unit;
      std::memcpy(&unit, row + k, sizeof unit);
      unit = __builtin_bswap32(unit);
      std::memcpy(row + k, &unit, sizeof unit);
    }
  }
  return statusOk;
}

Status swapRowNibbles(uint8_t* row, uint32_t length) {
  uint32_t k = 0;
  for (; k + 8 <= length; k += 8)
    store64(row + k, swapGroups(load64(row + k), 0x0F0F0F0F0F0F0F0Full, 4));
  for (; k < length; ++k)
    row[k] = uint8_t(row[k] << 4 | row[k] >> 4);
  return statusOk;
}

}  // namespace xwd
