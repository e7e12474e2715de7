/*
 * Turns the sizes in an X11 or X10 dump header into a checked PlaneLayout. Both layout functions
 * work out the data offset and merged row length in their own way, then meet in finishLayout,
 * which holds the range checks they share. The layout is written only once every check has passed,
 * so a refused header leaves it as it was.
 */
#include "plane_layout.h"

#include "checked_size.h"

namespace xwd {

namespace {

constexpr uint64_t maxSigned32 = 0x7FFFFFFF;
constexpr uint64_t maxSigned64 = 0x7FFFFFFFFFFFFFFF;

// mergePlanes takes the low 8 bits of the count and signed 32-bit lengths, and
// hkSeek a signed 64-bit offset; the end of the last plane must fit there.
Status finishLayout(uint64_t planeCount, uint64_t pixmapWidth, uint64_t height, uint64_t dataOffset,
                    uint64_t mergedLength, PlaneLayout* layout) {
  uint64_t rowLength = 0;
  if (planeCount < 1 || planeCount > 255)
    return statusBadFormat;
  if (planeRowLength(pixmapWidth, &rowLength) != statusOk)
    return statusBadFormat;
  if (rowLength < 1 || rowLength > maxSigned32)
    return statusBadFormat;
  if (mergedLength < 1 || mergedLength > maxSigned32)
    return statusBadFormat;
  // Each product feeds the next, so the chain stops at the first overflow: 4 planes of 100 rows of
  // 8 bytes at offset 200 end at 3400.
  uint64_t planeRows = 0, planeBytes = 0, end = 0;
  if (mulOverflows(planeCount, height, &planeRows) ||
      mulOverflows(planeRows, rowLength, &planeBytes) ||
      addOverflows(dataOffset, planeBytes, &end) || end > maxSigned64)
    return statusBadFormat;
  *layout = PlaneLayout{uint32_t(planeCount), uint32_t(rowLength), uint32_t(mergedLength),
                        uint32_t(height), dataOffset};
  return statusOk;
}

}  // namespace

Status x11PlaneLayout(const X11DumpHeader* header, PlaneLayout* layout) {
  uint64_t dataOffset = 0, rowLength = 0, merged = 0;
  x11DataOffset(header, &dataOffset);
  if (planeRowLength(header->pixmap_width, &rowLength) != statusOk)
    return statusBadFormat;
  // A merged row is as long as one row of every plane together: depth 4 with 8-byte plane rows
  // gives 32 bytes.
  if (mulOverflows(header->pixmap_depth, rowLength, &merged))
    return statusBadFormat;
  return finishLayout(header->pixmap_depth, header->pixmap_width, header->pixmap_height, dataOffset,
                      merged, layout);
}

Status x10PlaneLayout(const X10DumpHeader* header, uint32_t rowLength, PlaneLayout* layout) {
  // These fields are signed, so they are tested before the casts to uint64_t, which would turn a
  // negative into a huge count. Height 0 passes and gives an image without rows.
  if (header->display_planes < 1 || header->pixmap_width < 1 || header->pixmap_height < 0)
    return statusBadFormat;
  uint64_t dataOffset = 0;
  x10DataOffset(header, &dataOffset);
  return finishLayout(uint64_t(header->display_planes), uint64_t(header->pixmap_width),
                      uint64_t(header->pixmap_height), dataOffset, rowLength, layout);
}

Status x10RowLength(const X10DumpHeader* header, uint32_t* rowLength) {
  if (header->display_planes < 1 || header->pixmap_width < 1)
    return statusBadFormat;
  // Rounds the row up to whole 32-bit units: width 11 with 3 planes is 33 bits, padded to 64,
  // giving 8 bytes.
  uint64_t bits = 0, padded = 0;
  if (mulOverflows(uint64_t(header->pixmap_width), uint64_t(header->display_planes), &bits) ||
      addOverflows(bits, 31, &padded) || padded > 0xFFFFFFFF)
    return statusBadFormat;
  *rowLength = uint32_t(padded / 32 * 4);
  return statusOk;
}

}  // namespace xwd
