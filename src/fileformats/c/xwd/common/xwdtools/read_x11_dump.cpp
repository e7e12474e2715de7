#include <utility>

#include "color_quads.h"
#include "colormap.h"
#include "deliver_row.h"
#include "dump_readers.h"
#include "plane_image.h"
#include "record_access.h"
#include "row_transforms.h"
#include "tools_source.h"

namespace xwd {

namespace {

uint32_t paletteSizeFor(uint32_t depth) {
  switch (depth) {
    case 1:
      return 2;
    case 4:
      return 16;
    case 8:
      return 256;
    default:
      return 0;
  }
}

// XYBitmap is always two greys; else the colormap, else the visual class. A
// palette service that gives nothing fails the load; no service is no failure.
Status chooseX11Palette(const X11DumpHeader* header, const X11ColorEntry* colormap,
                        uint32_t paletteSize, PaletteHandle* palette) {
  *palette = nullptr;
  if (header->pixmap_format == 0) {
    *palette = hkGreyPalette(1);
  } else if (colormap) {
    ColorQuad colors[256] = {};
    // Entries the colormap does not have stay black.
    uint32_t fromMap = header->ncolors < paletteSize ? header->ncolors : paletteSize;
    for (uint32_t k = 0; k < fromMap; ++k)
      colors[k] = colorQuadFrom(colormap[k].red, colormap[k].green, colormap[k].blue);
    *palette = hkPaletteFromColors(colors, int32_t(paletteSize));
  } else if (header->visual_class <= 1) {
    *palette = hkGreyPalette(int32_t(header->bits_per_pixel));
  } else if (header->visual_class <= 3) {
    *palette = hkFixedPalette(int32_t(header->bits_per_pixel));
  } else {
    return statusOk;  // TrueColor, DirectColor and beyond: no palette
  }
  return *palette ? statusOk : statusBadFormat;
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
      std::swap(row[length - 4], row[length - 3]);
    if (d == 3)
      std::swap(row[length - 4], row[length - 2]);
  }
  return statusOk;
}

// Bits are reversed only where a pixel is one bit; a 4-bit LSBFirst ZPixmap
// keeps its first pixel in the low nibble; wider pixels are whole bytes.
Status convertPixelBits(const X11DumpHeader* header, uint8_t* row, uint32_t length) {
  const bool bitPixels =
      header->pixmap_format == 0 || (header->pixmap_format == 2 && header->bits_per_pixel == 1);
  if (bitPixels)
    return header->bitmap_bit_order == 0 ? reverseRowBits(row, length) : statusOk;
  if (header->pixmap_format == 2 && header->bits_per_pixel == 4 && header->byte_order == 0)
    return swapRowNibbles(row, length);
  return statusOk;
}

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
    Status status = convertPixelBits(header, rowBuffer, rowLength);
    if (status == statusOk)
      status = deliverRow(request, rowBuffer, i, header->pixmap_height);
    if (status != statusOk)
      return status;
  }
  return statusOk;
}

}  // namespace

Status readX11Dump(const X11DumpHeader* header, const DumpGeometry& geometry, FileHandle file,
                   const LoadRequest* request) {
  X11ColorEntry* colormap = nullptr;
  PaletteHandle palette = nullptr;
  uint8_t* rowBuffer = nullptr;
  const uint32_t paletteSize = paletteSizeFor(header->pixmap_depth);
  Status status = statusOk;
  if (header->ncolors > 0) {
    colormap = static_cast<X11ColorEntry*>(XWD_TOOLS_ALLOC(header->ncolors, x11ColorEntryBytes));
    status = colormap ? readColormap(colormap, header, file, x11ColorEntryBytes) : statusNoMemory;
  }
  if (status == statusOk)
    status = chooseX11Palette(header, colormap, paletteSize, &palette);
  if (status == statusOk) {
    hkSetBitmapPalette(XWD_LOAD(request, LoadRequest, bitmap), palette, int32_t(paletteSize));
    hkSeek(file, int64_t(geometry.dataOffset), 0);
    if (header->pixmap_format == 1) {
      // The first plane in the file is each pixel's most significant bit; with
      // LSBFirst bit order a plane row's first pixel sits in bit 0.
      status = readPlaneImage(file, geometry.planes, request, true, header->bitmap_bit_order == 0);
    } else {
      rowBuffer = static_cast<uint8_t*>(XWD_TOOLS_ALLOC(1, geometry.rowLength));
      status = rowBuffer ? readX11Rows(header, geometry.rowLength, file, request, rowBuffer)
                         : statusNoMemory;
    }
  }

  // One release for every ending, of what is held. The palette goes last: the
  // bitmap holds its own copy from the start.
  if (colormap)
    XWD_TOOLS_FREE(colormap);
  if (rowBuffer)
    XWD_TOOLS_FREE(rowBuffer);
  if (palette)
    XWD_TOOLS_FREE_PALETTE(palette);
  return status;
}

}  // namespace xwd
