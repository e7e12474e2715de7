#include "plane_image.h"

#include "deliver_row.h"
#include "merge_planes.h"
#include "row_transforms.h"
#include "tools_source.h"

namespace xwd {

namespace {

// One merged row, and one row per plane with the list of their pointers,
// obtained once and reused for every row.
struct PlaneBuffers {
  uint8_t* merged;
  uint8_t** planes;    // planeCount slots, null until obtained
  uint32_t planeRows;  // plane rows obtained so far
};

// The merged row, the pointer list and the plane rows, in that order, as far
// as the host gives them: statusNoMemory at the first it does not.
Status obtainPlaneBuffers(const PlaneLayout& layout, PlaneBuffers* buffers) {
  // Not cleared: a plane row is merged only once it has been read whole, and
  // the merge writes every byte of the merged row. Clearing up to 4 GiB here
  // would let a header of a few bytes cost that much memory and time.
  buffers->merged = static_cast<uint8_t*>(XWD_TOOLS_ALLOC(1, layout.mergedLength));
  if (!buffers->merged)
    return statusNoMemory;
  buffers->planes = static_cast<uint8_t**>(XWD_TOOLS_ALLOC(layout.planeCount, sizeof(uint8_t*)));
  if (!buffers->planes)
    return statusNoMemory;
  for (uint32_t j = 0; j < layout.planeCount; ++j) {
    buffers->planes[j] = static_cast<uint8_t*>(XWD_TOOLS_ALLOC(1, layout.planeRowLength));
    if (!buffers->planes[j])
      return statusNoMemory;
    buffers->planeRows = j + 1;
  }
  return statusOk;
}

// The merged row, every plane row held, then the pointer list.
void releasePlaneBuffers(const PlaneBuffers& buffers) {
  if (buffers.merged)
    XWD_TOOLS_FREE(buffers.merged);
  for (uint32_t j = 0; j < buffers.planeRows; ++j)
    XWD_TOOLS_FREE(buffers.planes[j]);
  if (buffers.planes)
    XWD_TOOLS_FREE(buffers.planes);
}

// Row `row` of plane `plane`: dataOffset + (plane x height + row) x planeRowLength,
// below 2^63 by the header checks.
uint64_t planeRowOffset(const PlaneLayout& layout, uint32_t plane, uint32_t row) {
  return layout.dataOffset +
         (uint64_t{plane} * layout.height + row) * uint64_t{layout.planeRowLength};
}

// Reads row `row` of every plane into its slot.
Status readPlaneRows(FileHandle file, const PlaneLayout& layout, uint32_t row,
                     const PlaneBuffers& buffers, bool firstPlaneHigh, bool reverseBits) {
  for (uint32_t j = 0; j < layout.planeCount; ++j) {
    uint8_t* plane = buffers.planes[firstPlaneHigh ? layout.planeCount - 1 - j : j];
    hkSeek(file, int64_t(planeRowOffset(layout, j, row)), 0);
    // A cut file ends the load here: merging it would invent pixels.
    if (hkRead(file, plane, layout.planeRowLength) != layout.planeRowLength)
      return statusReadFailed;
    if (reverseBits) {
      Status status = reverseRowBits(plane, layout.planeRowLength);
      if (status != statusOk)
        return status;
    }
  }
  return statusOk;
}

}  // namespace

Status readPlaneImage(FileHandle file, const PlaneLayout& layout, const LoadRequest* request,
                      bool firstPlaneHigh, bool reverseBits) {
  PlaneBuffers buffers{nullptr, nullptr, 0};
  Status status = obtainPlaneBuffers(layout, &buffers);
  for (uint32_t i = 0; i < layout.height && status == statusOk; ++i) {
    status = readPlaneRows(file, layout, i, buffers, firstPlaneHigh, reverseBits);
    if (status == statusOk)
      status = mergePlanes(layout.planeCount, buffers.merged, int32_t(layout.mergedLength),
                           buffers.planes, int32_t(layout.planeRowLength));
    if (status == statusOk)
      status = deliverRow(request, buffers.merged, i, layout.height);
  }
  releasePlaneBuffers(buffers);
  return status;
}

}  // namespace xwd
