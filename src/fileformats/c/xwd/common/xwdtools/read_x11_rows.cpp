#include "deliver_row.h"
#include "dump_readers.h"
#include "row_transforms.h"
#include "xwdfilter/host_kernel.h"

namespace xwd {

namespace {

void exchange(uint8_t* row, uint32_t a, uint32_t b) {
  uint8_t kept = row[a];
  row[a] = row[b];
  row[b] = kept;
}

// An MSBFirst XYBitmap row brought into byte order unit by unit. The unit that
// ends on the last byte, and a shorter remainder, stay as read; the pad then
// decides one exchange near the end of the row.
Status reorderBitmapRow(const X11DumpHeader* header, uint8_t* row, uint32_t length) {
  const uint32_t unit = header->bitmap_unit / 8;
  if (length != unit) {
    if (header->bitmap_unit != 16 && header->bitmap_unit != 32)
      return statusBadFormat;
    Status status = reverseRowUnits(row, length, unit);
    if (status != statusOk)
      return status;
  }
  const int64_t d = int64_t(unit) - int64_t(header->bitmap_pad / 8);
  if (d < 0 || d > 3)
    return statusBadFormat;
  // A row of fewer than four bytes has no end to exchange: it stays as read.
  if (length >= 4) {
    if (d == 2)
      exchange(row, length - 4, length - 3);
    if (d == 3)
      exchange(row, length - 4, length - 2);
  }
  return statusOk;
}

// Bits are reversed only where a pixel is one bit; a 4-bit LSBFirst ZPixmap
// keeps its first pixel in the low nibble; wider pixels are whole bytes.
void convertPixelBits(const X11DumpHeader* header, uint8_t* row, uint32_t length) {
  const bool bitPixels =
      header->pixmap_format == 0 || (header->pixmap_format == 2 && header->bits_per_pixel == 1);
  if (bitPixels) {
    if (header->bitmap_bit_order == 0)
      reverseRowBits(row, length);
  } else if (header->pixmap_format == 2 && header->bits_per_pixel == 4 && header->byte_order == 0) {
    swapRowNibbles(row, length);
  }
}

}  // namespace

Status readX11Rows(const X11DumpHeader* header, uint32_t rowLength, FileHandle file,
                   const LoadRequest* request, uint8_t* rowBuffer) {
  const bool reorder =
      header->pixmap_format == 0 && header->bitmap_unit != 8 && header->byte_order == 1;
  for (uint32_t i = 0; i < header->pixmap_height; ++i) {
    // Rows follow each other without gaps: no positioning between them.
    if (hkRead(file, rowBuffer, rowLength) != rowLength)
      return statusReadFailed;
    if (reorder) {
      Status status = reorderBitmapRow(header, rowBuffer, rowLength);
      if (status != statusOk)
        return status;
    }
    convertPixelBits(header, rowBuffer, rowLength);
    Status status = deliverRow(request, rowBuffer, i, header->pixmap_height);
    if (status != statusOk)
      return status;
  }
  return statusOk;
}

}  // namespace xwd
