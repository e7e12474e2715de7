// Plane-ordered images: where each row of each plane lies, and the buffers
// of a load, one merged row and one row per plane with the list of their
// pointers, obtained once and reused for every row. Every value of a layout
// is checked against the types it must travel in before anything is read,
// so a hostile header is refused instead of wrapping.
#pragma once

#include <cstdint>

#include "dump_records.h"
#include "xwdfilter/host_records.h"

namespace xwd {

struct PlaneLayout {
  uint32_t planeCount;      // planes in the file, 1 to 255
  uint32_t planeRowLength;  // bytes of one row of one plane
  uint32_t mergedLength;    // bytes of one delivered row, at most INT32_MAX
  uint32_t height;          // rows in each plane
  uint64_t dataOffset;      // first byte of plane 0
};

// Version 7 XYPixmap: pixmap_depth planes merged into rows of
// pixmap_depth x planeRowLength bytes. statusBadFormat when it cannot be read.
Status x11PlaneLayout(const X11DumpHeader* header, PlaneLayout* layout);
// Version 6 XYFormat: display_planes planes merged into rows of rowLength bytes.
Status x10PlaneLayout(const X10DumpHeader* header, uint32_t rowLength, PlaneLayout* layout);

// The version 6 row length (pixmap_width x display_planes + 31) / 32 x 4, whose
// sum must fit in 32 bits; statusBadFormat for it or for no planes at all.
Status x10RowLength(const X10DumpHeader* header, uint32_t* rowLength);

// Row `row` of plane `plane`: dataOffset + (plane x height + row) x planeRowLength.
// The layout checks keep it below 2^63.
inline uint64_t planeRowOffset(const PlaneLayout& layout, uint32_t plane, uint32_t row) {
  return layout.dataOffset +
         (uint64_t{plane} * layout.height + row) * uint64_t{layout.planeRowLength};
}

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
