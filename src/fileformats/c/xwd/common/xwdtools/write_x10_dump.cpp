#include <cstdint>

#include "dump_writers.h"
#include "file_order.h"
#include "record_access.h"

namespace xwd {

namespace {

// The header in memory order; statusBadBitsPerPixel for a depth that cannot be written.
Status fillX10Header(X10DumpHeader* header, int32_t bitsPerPixel, const HostBitmap* converted) {
  if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8)
    return statusBadBitsPerPixel;
  int32_t width = XWD_LOAD(converted, HostBitmap, width);
  int32_t height = XWD_LOAD(converted, HostBitmap, height);
  *header = X10DumpHeader{};
  header->header_size = x10HeaderBytes;
  header->file_version = 6;
  // The numbers the version 7 writer puts in visual_class at these depths.
  header->display_type = bitsPerPixel == 1 ? 1 : 3;
  header->display_planes = bitsPerPixel;
  header->pixmap_format = 1;  // ZFormat
  header->pixmap_width = width;
  header->pixmap_height = height;
  // The window fields are 16 bits wide: only the low half of each fits.
  header->window_width = uint16_t(uint32_t(width));
  header->window_height = uint16_t(uint32_t(height));
  header->window_ncolors = int16_t(1 << bitsPerPixel);
  return statusOk;
}

// Entry i describes pixel i; every field big-endian like the header.
Status fillX10Preamble(int32_t bitsPerPixel, const ConversionContext* conversionContext,
                       const HostBitmap* convertedBitmap, DumpPreamble* preamble) {
  X10DumpHeader* header = &preamble->header.x10;
  Status status = fillX10Header(header, bitsPerPixel, convertedBitmap);
  if (status != statusOk)
    return status;
  const uint32_t colorCount = uint32_t(header->window_ncolors);
  for (uint32_t i = 0; i < colorCount; ++i) {
    ColorQuad quad = contextColor(conversionContext, i);
    uint8_t* entry = preamble->colormap + x10ColorEntryBytes * i;
    storeBig16(entry, i);
    storeBig16(entry + 2, wideComponent(quad.red));
    storeBig16(entry + 4, wideComponent(quad.green));
    storeBig16(entry + 6, wideComponent(quad.blue));
  }
  preamble->fixedBytes = x10HeaderBytes;
  preamble->nameBytes = 0;
  preamble->colormapBytes = x10ColorEntryBytes * colorCount;
  return swapX10Header(header);
}

}  // namespace

Status writeX10Dump(SaveRequest* request, uint32_t rowLength, ConversionContext* conversionContext,
                    HostBitmap* convertedBitmap, uint8_t* rowBuffer) {
  return writeDump(request, rowLength, conversionContext, convertedBitmap, rowBuffer,
                   fillX10Preamble);
}

}  // namespace xwd
