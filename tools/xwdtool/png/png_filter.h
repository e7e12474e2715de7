// PNG row filtering (filter method 0): each row of the image data becomes a
// filter type byte and the row's bytes less a prediction from their
// neighbours, which deflate then compresses far better.
#pragma once

#include <cstddef>
#include <cstdint>

#include "picture_names.h"
#include "status_names.h"

namespace xwdtool {

enum PngFilter : uint8_t { pngFilterNone = 0, pngFilterSub = 1, pngFilterUp = 2 };

// Writes length + 1 bytes to out: the filter type, then the filtered row.
// previous is the row above (null for the first row, which PNG treats as
// zeros). With choose, the filter is Sub or Up, whichever leaves the smaller
// sum of byte magnitudes (a cheap stand-in for trying all five, and within a
// fraction of a percent of it on screens); without, None.
Status filterPngRow(const uint8_t* previous, const uint8_t* row, size_t length,
                    uint32_t bytesPerPixel, bool choose, uint8_t* out);

}  // namespace xwdtool
