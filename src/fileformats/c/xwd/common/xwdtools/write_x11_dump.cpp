#include <cstdint>

#include "dump_writers.h"
#include "file_order.h"
#include "record_access.h"

namespace xwd {

namespace {

// bitmap_pad follows the width in pixels alone, whatever the depth.
uint32_t bitmapPad(uint32_t width) {
  switch (width % 4) {
    case 0:
      return 32;
    case 2:
      return 16;
    default:
      return 8;
  }
}

// The header in memory order; statusBadBitsPerPixel for a depth that cannot be written.
Status fillX11Header(X11DumpHeader* header, int32_t bitsPerPixel, const HostBitmap* converted) {
  uint32_t width = uint32_t(XWD_LOAD(converted, HostBitmap, width));
  uint32_t height = uint32_t(XWD_LOAD(converted, HostBitmap, height));
  uint32_t bytesPerLine = uint32_t(XWD_LOAD(converted, HostBitmap, bytesPerLine));
  *header = X11DumpHeader{};
  switch (bitsPerPixel) {
    case 1:
      header->visual_class = 1;  // GrayScale
      header->ncolors = 2;
      break;
    case 4:
    case 8:
      header->visual_class = 3;  // PseudoColor
      header->ncolors = 1u << bitsPerPixel;
      break;
    // TrueColor: the pixels are their colours, with no colormap between. The
    // masks say where the host's 5-6-5, R G B and 0 R G B pixels hold them.
    case 16:
      header->visual_class = 4;
      header->red_mask = 0xF800;
      header->green_mask = 0x07E0;
      header->blue_mask = 0x001F;
      header->bits_per_rgb = 6;
      break;
    case 24:
    case 32:
      header->visual_class = 4;
      header->red_mask = 0xFF0000;
      header->green_mask = 0xFF00;
      header->blue_mask = 0xFF;
      header->bits_per_rgb = 8;
      break;
    default:
      return statusBadBitsPerPixel;
  }
  header->header_size = x11HeaderBytes + x11WrittenNameBytes;
  header->file_version = 7;
  header->pixmap_format = 2;  // ZPixmap
  header->pixmap_depth = uint32_t(bitsPerPixel);
  header->pixmap_width = width;
  header->pixmap_height = height;
  header->byte_order = 1;  // MSBFirst
  header->bitmap_unit = 8;
  header->bitmap_bit_order = 1;
  header->bitmap_pad = bitmapPad(width);
  header->bits_per_pixel = uint32_t(bitsPerPixel);
  // 32-bit rows are taken to carry no trailing bytes.
  header->bytes_per_line = bitsPerPixel == 32 ? width * 4 : bytesPerLine;
  header->colormap_entries = header->ncolors;
  header->window_width = width;
  header->window_height = height;
  return statusOk;
}

// Entry i describes pixel i, stored big-endian like the header, so that a
// reader that honours byte_order 1 and one that takes the pixel fields at
// their word both find it.
Status fillX11Preamble(int32_t bitsPerPixel, const ConversionContext* conversionContext,
                       const HostBitmap* convertedBitmap, DumpPreamble* preamble) {
  X11DumpHeader* header = &preamble->header.x11;
  Status status = fillX11Header(header, bitsPerPixel, convertedBitmap);
  if (status != statusOk)
    return status;
  const uint32_t colorCount = header->ncolors;
  for (uint32_t i = 0; i < colorCount; ++i) {
    ColorQuad quad = contextColor(conversionContext, i);
    uint8_t* entry = preamble->colormap + x11ColorEntryBytes * i;
    storeBig32(entry, i);
    storeBig16(entry + 4, wideComponent(quad.red));
    storeBig16(entry + 6, wideComponent(quad.green));
    storeBig16(entry + 8, wideComponent(quad.blue));
    entry[10] = 7;  // DoRed | DoGreen | DoBlue
    entry[11] = 0;
  }
  preamble->fixedBytes = x11HeaderBytes;
  preamble->windowName[0] = 0;
  preamble->nameBytes = x11WrittenNameBytes;
  preamble->colormapBytes = x11ColorEntryBytes * colorCount;
  return swapX11Header(header);
}

}  // namespace

Status writeX11Dump(SaveRequest* request, uint32_t rowLength, ConversionContext* conversionContext,
                    HostBitmap* convertedBitmap, uint8_t* rowBuffer) {
  return writeDump(request, rowLength, conversionContext, convertedBitmap, rowBuffer,
                   fillX11Preamble);
}

}  // namespace xwd
