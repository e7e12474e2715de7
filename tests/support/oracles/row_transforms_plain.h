// The row conversions of the readers, byte by byte: the oracles the tests
// check the module's word-wide forms against. They are not part of the module.
#pragma once

#include <cstdint>

#include "xwdfilter/status.h"

namespace xwd {

// Each takes the arguments of the module's form without "Plain" and gives its results.
Status reverseRowBitsPlain(uint8_t* row, uint32_t length);
Status reverseRowUnitsPlain(uint8_t* row, uint32_t length, uint32_t unitBytes);
Status swapRowNibblesPlain(uint8_t* row, uint32_t length);

}  // namespace xwd
