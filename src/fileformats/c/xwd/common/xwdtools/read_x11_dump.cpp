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

// Refusals that depend on the header alone, made before anything is read.
Status checkX11Geometry(const X11DumpHeader* header) {
  // Row indices reach the host as signed 32-bit numbers.
  if (header->pixmap_height > 0x7FFFFFFF)
    return statusBadFormat;
  if (header->pixmap_format == 1) {
    PlaneLayout layout;
    return x11PlaneLayout(header, &layout);
  }
  return statusOk;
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

Status readX11Planes(const X11DumpHeader* header, FileHandle file, const LoadRequest* request) {
  PlaneLayout layout;
  Status status = x11PlaneLayout(header, &layout);
  if (status != statusOk)
    return status;
  // The first plane in the file is each pixel's most significant bit; with
  // LSBFirst bit order a plane row's first pixel sits in bit 0.
  return readPlaneImage(file, layout, request, true, header->bitmap_bit_order == 0);
}

Status readX11Dump(const X11DumpHeader* header, FileHandle file, const LoadRequest* request) {
  Status status = checkX11Geometry(header);
  if (status != statusOk)
    return status;

  X11ColorEntry* colormap = nullptr;
  if (header->ncolors > 0) {
    colormap = static_cast<X11ColorEntry*>(XWD_TOOLS_ALLOC(header->ncolors, x11ColorEntryBytes));
    if (!colormap)
      return statusNoMemory;
    status = readColormap(colormap, header, file, x11ColorEntryBytes);
    if (status != statusOk) {
      XWD_TOOLS_FREE(colormap);
      return status;
    }
  }

  const uint32_t paletteSize = paletteSizeFor(header->pixmap_depth);
  PaletteHandle palette = nullptr;
  status = chooseX11Palette(header, colormap, paletteSize, &palette);
  if (status != statusOk) {
    if (colormap)
      XWD_TOOLS_FREE(colormap);
    return status;
  }
  hkSetBitmapPalette(XWD_LOAD(request, LoadRequest, bitmap), palette, int32_t(paletteSize));

  uint64_t dataOffset = 0;
  x11DataOffset(header, &dataOffset);
  hkSeek(file, int64_t(dataOffset), 0);

  uint8_t* rowBuffer = nullptr;
  if (header->pixmap_format == 1) {
    status = readX11Planes(header, file, request);
  } else {
    rowBuffer = static_cast<uint8_t*>(XWD_TOOLS_ALLOC(1, header->bytes_per_line));
    status = rowBuffer ? readX11Rows(header, header->bytes_per_line, file, request, rowBuffer)
                       : statusNoMemory;
  }

  // The palette goes last: the bitmap holds its own copy from the start.
  if (colormap)
    XWD_TOOLS_FREE(colormap);
  if (rowBuffer)
    XWD_TOOLS_FREE(rowBuffer);
  if (palette)
    XWD_TOOLS_FREE_PALETTE(palette);
  return status;
}

}  // namespace xwd
