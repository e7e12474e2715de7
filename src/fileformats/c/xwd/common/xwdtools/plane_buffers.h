// The buffers of a plane-ordered load: one merged row, and one row per plane
// with the list of their pointers, obtained once and reused for every row.
#pragma once

#include <cstdint>

#include "plane_layout.h"
#include "xwdfilter/host_records.h"

namespace xwd {

struct PlaneBuffers {
  uint8_t* merged;
  uint8_t** planes;    // planeCount slots, null until obtained
  uint32_t planeRows;  // plane rows obtained so far
};

// Obtains the merged row, the pointer list and the plane rows in that order,
// all cleared. statusNoMemory when one is missing, with the others released.
Status obtainPlaneBuffers(const PlaneLayout& layout, PlaneBuffers* buffers);
// Releases the merged row, every plane row held, then the pointer list.
Status releasePlaneBuffers(PlaneBuffers* buffers);

// Reads row `row` of every plane. File plane j goes into slot j, or into slot
// planeCount - 1 - j when firstPlaneHigh; reverseBits turns each byte end for
// end. statusReadFailed when a plane row comes up short.
Status readPlaneRows(FileHandle file, const PlaneLayout& layout, uint32_t row,
                     const PlaneBuffers& buffers, bool firstPlaneHigh, bool reverseBits);

// The whole plane-ordered image: for every row, read each plane's row, merge
// them and deliver the merged row. The buffers are held only for the call.
Status readPlaneImage(FileHandle file, const PlaneLayout& layout, const LoadRequest* request,
                      bool firstPlaneHigh, bool reverseBits);

}  // namespace xwd
