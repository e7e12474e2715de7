#include "png_rows.h"

namespace xwdtool {

Status pngRowSourceFor(const RgbImage& image, PngColourType colourType, const ColourCensus* census,
                       PngRowSource* source) {
  if (source == nullptr)
    return statusNullArgument;
  PngRowSource made;
  made.image = &image;
  made.colourType = colourType;
  switch (colourType) {
    case pngRgb:
      made.rowBytes = size_t(image.width) * 3;
      made.bytesPerPixel = 3;
      made.filtered = true;
      break;
    case pngGrey:
      made.rowBytes = image.width;
      made.filtered = true;
      break;
    case pngPalette: {
      if (census == nullptr || !census->within || census->places == nullptr ||
          census->table.colours.empty() || census->table.colours.size() > 256)
        return statusBadFormat;
      const size_t count = census->table.colours.size();
      made.bitDepth = count <= 2 ? 1 : count <= 4 ? 2 : count <= 16 ? 4 : 8;
      made.palette = &census->table;
      made.places = census->places.get();
      made.rowBytes = (size_t(image.width) * made.bitDepth + 7) / 8;
      break;
    }
    default:
      return statusBadFormat;
  }
  *source = made;
  return statusOk;
}

Status pngSourceRow(const PngRowSource& source, uint32_t y, uint8_t* scratch, const uint8_t** row) {
  if (source.image == nullptr || row == nullptr)
    return statusNullArgument;
  const RgbImage& image = *source.image;
  if (y >= image.height)
    return statusBadFormat;
  const uint8_t* pixels = image.rgb.data() + size_t(y) * image.width * 3;
  if (source.colourType == pngRgb) {
    *row = pixels;
    return statusOk;
  }
  if (scratch == nullptr)
    return statusNullArgument;
  if (source.colourType == pngGrey) {
    for (uint32_t x = 0; x < image.width; ++x)
      scratch[x] = pixels[3 * x];
    *row = scratch;
    return statusOk;
  }
  const uint8_t* places = source.places + size_t(y) * image.width;
  const uint32_t depth = source.bitDepth;
  if (depth == 8) {
    *row = places;
    return statusOk;
  }
  uint32_t packed = 0, filled = 0;  // pixels gathered for the next byte, leftmost highest
  uint8_t* out = scratch;
  for (uint32_t x = 0; x < image.width; ++x) {
    packed = packed << depth | places[x];
    filled += depth;
    if (filled == 8) {
      *out++ = uint8_t(packed);
      packed = filled = 0;
    }
  }
  if (filled > 0)
    *out = uint8_t(packed << (8 - filled));
  *row = scratch;
  return statusOk;
}

}  // namespace xwdtool
