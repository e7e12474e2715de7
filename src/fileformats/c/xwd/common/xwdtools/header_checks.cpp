#include "header_checks.h"

#include "checked_size.h"

// Nothing reaches the host between one refusal and the next, and all give
// statusBadFormat: the header's fields are tested in their order, then what
// the reader derives from them.

namespace xwd {

namespace {

constexpr uint64_t maxSigned32 = 0x7FFFFFFF;

// Colormap entries a version 7 header may carry. Screens deeper than 8 bits
// write one entry per channel level: 1024 at depth 30. No palette is made
// from them there, but the file is valid and the host reads them.
uint32_t maxX11Colors(const X11DumpHeader* header) {
  return header->pixmap_depth > 8 ? 65536 : 256;
}

}  // namespace

// Every field is taken as unsigned.
Status checkX11Header(const X11DumpHeader* header, DumpGeometry* geometry) {
  if (header->header_size < x11HeaderBytes)
    return statusBadFormat;  // broken: shorter than its own fields
  if (header->file_version != 7)
    return statusBadFormat;  // broken: not a version 7 header
  if (header->bytes_per_line < 1)
    return statusBadFormat;  // broken: rows of no bytes
  if (header->pixmap_width < 1)
    return statusBadFormat;  // broken: rows of no pixels
  if (header->pixmap_height < 1)
    return statusBadFormat;  // broken: no rows
  if (header->ncolors > maxX11Colors(header))
    return statusBadFormat;  // broken: more entries than the depth has colours
  if (header->bitmap_pad != 8 && header->bitmap_pad != 16 && header->bitmap_pad != 32)
    return statusBadFormat;  // unsupported: rows padded to other than 8, 16 or 32 bits
  if (header->pixmap_format > 2)
    return statusBadFormat;  // broken: no such image format
  if (header->pixmap_height > maxSigned32)
    return statusBadFormat;  // unsupported: row indices reach the host as signed 32 bits
  uint64_t dataOffset = 0;
  Status status = x11DataOffset(header, &dataOffset);
  if (status != statusOk)
    return status;
  *geometry = DumpGeometry{dataOffset, header->bytes_per_line, {}};
  if (header->pixmap_format != 1)
    return statusOk;

  // XYPixmap: pixmap_depth planes merged into rows of depth x planeRow bytes.
  if (header->pixmap_depth < 1)
    return statusBadFormat;  // broken: an image of no planes
  if (header->pixmap_depth > 255)
    return statusBadFormat;  // unsupported: the merge takes at most 255 planes
  uint64_t planeRow = 0, merged = 0;
  if (x11PlaneRowLength(header, &planeRow) != statusOk)
    return statusBadFormat;  // broken: a width that cannot be padded
  if (mulOverflows(header->pixmap_depth, planeRow, &merged) || merged > maxSigned32)
    return statusBadFormat;  // unsupported: the merge takes rows of signed 32-bit lengths
  // The merged row and the height below 2^31 keep the end of the last plane,
  // dataOffset + merged x height, below 2^63, where hkSeek reaches.
  geometry->planes = PlaneLayout{header->pixmap_depth, uint32_t(planeRow), uint32_t(merged),
                                 header->pixmap_height, geometry->dataOffset};
  return statusOk;
}

// The signedness of each comparison is part of the test.
Status checkX10Header(const X10DumpHeader* header, DumpGeometry* geometry) {
  if (header->header_size < x10HeaderBytes)
    return statusBadFormat;  // broken: shorter than its own fields
  if (header->file_version != 6)
    return statusBadFormat;  // broken: not a version 6 header
  if (header->display_planes > 8)
    return statusBadFormat;  // unsupported: deeper than 8 bits per pixel
  if (header->pixmap_width < 1)
    return statusBadFormat;  // broken: rows of no pixels
  if (header->pixmap_height < 1)
    return statusBadFormat;  // broken: no rows
  if (header->window_ncolors > 256)
    return statusBadFormat;  // broken: more entries than 8 bits have colours
  if (header->pixmap_format > 1)
    return statusBadFormat;  // broken: no such image format
  if (header->display_planes < 1)
    return statusBadFormat;  // broken: pixels of no bits
  uint64_t bits = 0, padded = 0;
  if (mulOverflows(uint64_t(header->pixmap_width), uint64_t(header->display_planes), &bits) ||
      addOverflows(bits, 31, &padded) || padded > 0xFFFFFFFF)
    return statusBadFormat;  // unsupported: a row of more bits than 32 bits can count
  const uint32_t rowLength = uint32_t(padded / 32 * 4);
  uint64_t dataOffset = 0;
  Status status = x10DataOffset(header, &dataOffset);
  if (status != statusOk)
    return status;
  *geometry = DumpGeometry{dataOffset, rowLength, {}};
  if (header->pixmap_format != 0)
    return statusOk;

  // XYFormat: display_planes planes merged into rows of rowLength bytes.
  uint64_t planeRow = 0;
  if (planeRowLength(uint64_t(header->pixmap_width), &planeRow) != statusOk)
    return statusBadFormat;  // broken: a width that cannot be padded
  // At most 8 planes of at most 2^28 bytes a row and 2^31 rows: the last
  // plane ends below 2^63, and the merged row, rowLength, below 2^31.
  geometry->planes = PlaneLayout{uint32_t(header->display_planes), uint32_t(planeRow), rowLength,
                                 uint32_t(header->pixmap_height), geometry->dataOffset};
  return statusOk;
}

}  // namespace xwd
