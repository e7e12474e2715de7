#include "color_quads.h"
#include "colormap.h"
#include "deliver_row.h"
#include "dump_readers.h"
#include "plane_image.h"
#include "record_access.h"
#include "tools_source.h"

namespace xwd {

namespace {

// The colormap's n colours with n entries, else a generated palette of
// display_planes bits with none.
Status chooseX10Palette(const X10DumpHeader* header, const X10ColorEntry* colormap,
                        PaletteHandle* palette, int32_t* count) {
  *palette = nullptr;
  *count = 0;
  if (colormap) {
    ColorQuad colors[256];
    for (int32_t k = 0; k < header->window_ncolors; ++k)
      colors[k] = colorQuadFrom(colormap[k].red, colormap[k].green, colormap[k].blue);
    *palette = hkPaletteFromColors(colors, header->window_ncolors);
    *count = header->window_ncolors;
  } else if (header->display_type == 0 || header->display_type == 1) {
    *palette = hkGreyPalette(header->display_planes);
  } else if (header->display_type == 2 || header->display_type == 3) {
    *palette = hkFixedPalette(header->display_planes);
  }
  return *palette ? statusOk : statusBadFormat;
}

Status readX10Rows(const X10DumpHeader* header, uint32_t rowLength, FileHandle file,
                   const LoadRequest* request, uint8_t* rowBuffer) {
  const uint32_t height = uint32_t(header->pixmap_height);
  for (uint32_t i = 0; i < height; ++i) {
    // A cut file is reported; the rows delivered so far stay with the host.
    if (hkRead(file, rowBuffer, rowLength) != rowLength)
      return statusReadFailed;
    Status status = deliverRow(request, rowBuffer, i, height);
    if (status != statusOk)
      return status;
  }
  return statusOk;
}

}  // namespace

Status readX10Dump(const X10DumpHeader* header, const DumpGeometry& geometry, FileHandle file,
                   const LoadRequest* request) {
  X10ColorEntry* colormap = nullptr;
  PaletteHandle palette = nullptr;
  int32_t count = 0;
  uint8_t* rowBuffer = nullptr;
  Status status = statusOk;
  // A negative count is a file without colormap.
  if (header->window_ncolors > 0) {
    colormap = static_cast<X10ColorEntry*>(
        XWD_TOOLS_ALLOC(uint64_t(header->window_ncolors), x10ColorEntryBytes));
    status = colormap ? readColormap(colormap, header, file, x10ColorEntryBytes) : statusNoMemory;
  }
  if (status == statusOk)
    status = chooseX10Palette(header, colormap, &palette, &count);
  if (status == statusOk) {
    // The bitmap keeps its own copy, so the palette is not held past this.
    hkSetBitmapPalette(XWD_LOAD(request, LoadRequest, bitmap), palette, count);
    XWD_TOOLS_FREE_PALETTE(palette);
    hkSeek(file, int64_t(geometry.dataOffset), 0);
    if (header->pixmap_format == 1) {
      rowBuffer = static_cast<uint8_t*>(XWD_TOOLS_ALLOC(1, geometry.rowLength));
      status = rowBuffer ? readX10Rows(header, geometry.rowLength, file, request, rowBuffer)
                         : statusNoMemory;
    } else {
      // Planes in file order: the last plane is each pixel's most significant bit.
      status = readPlaneImage(file, geometry.planes, request, false, false);
    }
  }

  // One release for every ending, of what is held.
  if (colormap)
    XWD_TOOLS_FREE(colormap);
  if (rowBuffer)
    XWD_TOOLS_FREE(rowBuffer);
  return status;
}

}  // namespace xwd
