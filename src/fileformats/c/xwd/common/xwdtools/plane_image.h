// Plane-ordered images: where each row of each plane lies, and the loop that
// reads one row of every plane, merges them and delivers the merged row.
#pragma once

#include <cstdint>

#include "xwdfilter/host_records.h"

namespace xwd {

// Made by the header checks, which keep every value within the types it
// travels in: the merge's 8-bit count and signed 32-bit lengths, and the
// signed 64-bit offsets of hkSeek up to the end of the last plane.
struct PlaneLayout {
  uint32_t planeCount;      // planes in the file, 1 to 255
  uint32_t planeRowLength;  // bytes of one row of one plane
  uint32_t mergedLength;    // bytes of one delivered row, at most INT32_MAX
  uint32_t height;          // rows in each plane, at most INT32_MAX
  uint64_t dataOffset;      // first byte of plane 0
};

// Every row of the image, delivered in order. File plane j is merged as plane
// j, or as plane planeCount - 1 - j when firstPlaneHigh; reverseBits turns each
// byte of a plane row end for end first. The buffers are held only for the
// call; a plane row that comes up short ends the load with statusReadFailed.
Status readPlaneImage(FileHandle file, const PlaneLayout& layout, const LoadRequest* request,
                      bool firstPlaneHigh, bool reverseBits);

}  // namespace xwd
