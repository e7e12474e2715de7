#include "plane_image.h"

#include "checked_size.h"
#include "deliver_row.h"
#include "dump_readers.h"
#include "merge_planes.h"
#include "row_transforms.h"
#include "tools_source.h"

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
  if (mulOverflows(header->pixmap_depth, rowLength, &merged))
    return statusBadFormat;
  return finishLayout(header->pixmap_depth, header->pixmap_width, header->pixmap_height, dataOffset,
                      merged, layout);
}

Status x10PlaneLayout(const X10DumpHeader* header, uint32_t rowLength, PlaneLayout* layout) {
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
  uint64_t bits = 0, padded = 0;
  if (mulOverflows(uint64_t(header->pixmap_width), uint64_t(header->display_planes), &bits) ||
      addOverflows(bits, 31, &padded) || padded > 0xFFFFFFFF)
    return statusBadFormat;
  *rowLength = uint32_t(padded / 32 * 4);
  return statusOk;
}

Status obtainPlaneBuffers(const PlaneLayout& layout, PlaneBuffers* buffers) {
  *buffers = PlaneBuffers{nullptr, nullptr, 0};
  // Not cleared: a plane row is merged only once it has been read whole, and
  // the merge writes every byte of the merged row. Clearing up to 4 GiB here
  // would let a header of a few bytes cost that much memory and time.
  buffers->merged = static_cast<uint8_t*>(XWD_TOOLS_ALLOC(1, layout.mergedLength));
  if (!buffers->merged)
    return statusNoMemory;
  buffers->planes = static_cast<uint8_t**>(XWD_TOOLS_ALLOC(layout.planeCount, sizeof(uint8_t*)));
  if (!buffers->planes) {
    releasePlaneBuffers(buffers);
    return statusNoMemory;
  }
  for (uint32_t j = 0; j < layout.planeCount; ++j)
    buffers->planes[j] = nullptr;
  for (uint32_t j = 0; j < layout.planeCount; ++j) {
    auto* plane = static_cast<uint8_t*>(XWD_TOOLS_ALLOC(1, layout.planeRowLength));
    if (!plane) {
      releasePlaneBuffers(buffers);
      return statusNoMemory;
    }
    buffers->planes[j] = plane;
    buffers->planeRows = j + 1;
  }
  return statusOk;
}

Status releasePlaneBuffers(PlaneBuffers* buffers) {
  if (buffers->merged)
    XWD_TOOLS_FREE(buffers->merged);
  for (uint32_t j = 0; j < buffers->planeRows; ++j)
    XWD_TOOLS_FREE(buffers->planes[j]);
  if (buffers->planes)
    XWD_TOOLS_FREE(buffers->planes);
  *buffers = PlaneBuffers{nullptr, nullptr, 0};
  return statusOk;
}

Status readPlaneRows(FileHandle file, const PlaneLayout& layout, uint32_t row,
                     const PlaneBuffers& buffers, bool firstPlaneHigh, bool reverseBits) {
  for (uint32_t j = 0; j < layout.planeCount; ++j) {
    uint8_t* plane = buffers.planes[firstPlaneHigh ? layout.planeCount - 1 - j : j];
    hkSeek(file, int64_t(planeRowOffset(layout, j, row)), 0);
    // A cut file ends the load here: merging it would invent pixels.
    if (hkRead(file, plane, layout.planeRowLength) != layout.planeRowLength)
      return statusReadFailed;
    if (reverseBits)
      reverseRowBits(plane, layout.planeRowLength);
  }
  return statusOk;
}

Status readPlaneImage(FileHandle file, const PlaneLayout& layout, const LoadRequest* request,
                      bool firstPlaneHigh, bool reverseBits) {
  PlaneBuffers buffers;
  Status status = obtainPlaneBuffers(layout, &buffers);
  for (uint32_t i = 0; i < layout.height && status == statusOk; ++i) {
    status = readPlaneRows(file, layout, i, buffers, firstPlaneHigh, reverseBits);
    if (status == statusOk)
      status = mergePlanes(layout.planeCount, buffers.merged, int32_t(layout.mergedLength),
                           buffers.planes, int32_t(layout.planeRowLength));
    if (status == statusOk)
      status = deliverRow(request, buffers.merged, i, layout.height);
  }
  releasePlaneBuffers(&buffers);
  return status;
}

}  // namespace xwd
