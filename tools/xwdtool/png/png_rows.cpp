#include "png_rows.h"

namespace xwdtool {

namespace {

uint8_t paletteDepth(size_t colours) {
  return colours <= 2 ? 1 : colours <= 4 ? 2 : colours <= 16 ? 4 : 8;
}

// Indices of one row, leftmost pixel in the high bits of each byte.
void packIndices(const uint8_t* indices, uint32_t width, uint32_t depth, uint8_t* out) {
  uint32_t packed = 0, filled = 0;
  for (uint32_t x = 0; x < width; ++x) {
    packed = packed << depth | indices[x];
    filled += depth;
    if (filled == 8) {
      *out++ = uint8_t(packed);
      packed = filled = 0;
    }
  }
  if (filled > 0)
    *out = uint8_t(packed << (8 - filled));
}

}  // namespace

Status pngRowSourceFor(const RgbImage& image, PngColourType colourType, const ColourCensus* census,
                       PngRowSource* source) {
  if (source == nullptr)
    return statusNullArgument;
  PngRowSource made;
  made.width = image.width;
  made.height = image.height;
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
      made.bitDepth = paletteDepth(census->table.colours.size());
      made.colours = &census->table.colours;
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

Status pngRowSourceForValues(uint32_t width, uint32_t height, const uint8_t* values,
                             PngColourType colourType, const std::vector<uint32_t>* colours,
                             const uint8_t* valueMap, PngRowSource* source) {
  if (source == nullptr || values == nullptr || valueMap == nullptr)
    return statusNullArgument;
  PngRowSource made;
  made.width = width;
  made.height = height;
  made.colourType = colourType;
  made.values = values;
  made.valueMap = valueMap;
  if (colourType == pngGrey) {
    made.rowBytes = width;
    made.filtered = true;
  } else if (colourType == pngPalette && colours != nullptr && !colours->empty() &&
             colours->size() <= 256) {
    made.bitDepth = paletteDepth(colours->size());
    made.colours = colours;
    made.rowBytes = (size_t(width) * made.bitDepth + 7) / 8;
  } else {
    return statusBadFormat;
  }
  *source = made;
  return statusOk;
}

Status pngSourceRow(const PngRowSource& source, uint32_t y, uint8_t* scratch, const uint8_t** row) {
  if (row == nullptr)
    return statusNullArgument;
  if (y >= source.height)
    return statusBadFormat;
  const uint32_t width = source.width;
  if (source.values != nullptr) {
    if (scratch == nullptr)
      return statusNullArgument;
    const uint8_t* values = source.values + size_t(y) * width;
    const uint8_t* map = source.valueMap;
    for (uint32_t x = 0; x < width; ++x)
      scratch[x] = map[values[x]];
    // Packed in place: each byte is made from bytes at or after it.
    if (source.bitDepth < 8)
      packIndices(scratch, width, source.bitDepth, scratch);
    *row = scratch;
    return statusOk;
  }
  if (source.image == nullptr)
    return statusNullArgument;
  const uint8_t* pixels = source.image->rgb.data() + size_t(y) * width * 3;
  if (source.colourType == pngRgb) {
    *row = pixels;
    return statusOk;
  }
  if (scratch == nullptr)
    return statusNullArgument;
  if (source.colourType == pngGrey) {
    for (uint32_t x = 0; x < width; ++x)
      scratch[x] = pixels[3 * x];
    *row = scratch;
    return statusOk;
  }
  const uint8_t* places = source.places + size_t(y) * width;
  if (source.bitDepth == 8) {
    *row = places;
    return statusOk;
  }
  packIndices(places, width, source.bitDepth, scratch);
  *row = scratch;
  return statusOk;
}

}  // namespace xwdtool
