// The byte and bit conversions the readers apply to whole rows, a word at a time.
#pragma once

#include <cstdint>

#include "xwdfilter/status.h"

namespace xwd {

// Every byte replaced by its bits in reverse order.
Status reverseRowBits(uint8_t* row, uint32_t length);
// Every unit of unitBytes (2 or 4) bytes that ends before the row's last byte
// has its bytes reversed; the unit ending on the last byte and a shorter
// remainder stay as they are. Any other unit size: statusBadFormat, untouched.
Status reverseRowUnits(uint8_t* row, uint32_t length, uint32_t unitBytes);
// The two nibbles of every byte exchanged.
Status swapRowNibbles(uint8_t* row, uint32_t length);

}  // namespace xwd
