#include "color_quads.h"
#include "colormap.h"
#include "dump_readers.h"
#include "plane_layout.h"
#include "record_access.h"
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

}  // namespace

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
