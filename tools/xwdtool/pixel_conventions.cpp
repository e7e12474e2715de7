#include "pixel_conventions.h"

#include <array>

#include "image_limits.h"

namespace xwdtool {

namespace {

// Bytes of a row of `bits` bits padded to `pad` bits.
uint64_t paddedBytes(uint64_t bits, uint64_t pad) {
  return (bits + pad - 1) / pad * (pad / 8);
}

// The storage an X server gives each depth; tried first.
uint32_t standardBitsPerPixel(uint32_t depth) {
  if (depth == 1)
    return 1;
  if (depth <= 4)
    return 4;
  if (depth <= 8)
    return 8;
  if (depth <= 16)
    return 16;
  return 32;
}

// How a row layout of `stride` bytes stores pixels of `depth` bits: a size
// whose padded row is exactly the stride, the standard one first; else the
// standard size or the widest that fits. 0 when even depth-bit pixels do not
// fit, which is the plane layout.
uint32_t rowBitsPerPixel(uint32_t depth, uint64_t width, uint64_t stride) {
  std::array<uint32_t, 9> candidates{};
  size_t count = 0;
  for (uint32_t bits : {standardBitsPerPixel(depth), 1u, 2u, 4u, 8u, 16u, 24u, 32u, depth}) {
    bool known = bits < depth;
    for (size_t k = 0; k < count; ++k)
      known = known || candidates[k] == bits;
    if (!known)
      candidates[count++] = bits;
  }
  for (size_t k = 0; k < count; ++k)
    for (uint64_t pad : {8u, 16u, 32u})
      if (paddedBytes(width * candidates[k], pad) == stride)
        return candidates[k];
  if (paddedBytes(width * candidates[0], 8) <= stride)
    return candidates[0];
  uint32_t widest = 0;
  for (size_t k = 0; k < count; ++k)
    if (candidates[k] > widest && paddedBytes(width * candidates[k], 8) <= stride)
      widest = candidates[k];
  return widest;
}

// A component of `bits` bits widened to 8 by repeating its bits from the top,
// so that 0 stays 0, all ones becomes 255 and levels spread evenly; wider
// components keep their top 8 bits.
uint8_t scaled(uint32_t value, uint32_t bits) {
  if (bits >= 8)
    return uint8_t(value >> (bits - 8));
  uint32_t wide = 0, filled = 0;
  for (; filled < 8; filled += bits)
    wide = wide << bits | value;
  return uint8_t(wide >> (filled - 8));
}

uint32_t packedValue(const uint8_t* row, uint64_t bitOffset, uint32_t bits) {
  uint32_t value = 0;
  for (uint32_t k = 0; k < bits; ++k) {
    const uint64_t bit = bitOffset + k;
    value = value << 1 | (row[bit / 8] >> (7 - bit % 8) & 1u);
  }
  return value;
}

uint32_t littleEndianValue(const uint8_t* pixel, uint32_t bytes) {
  uint32_t value = 0;
  for (uint32_t k = bytes; k-- > 0;)
    value = value << 8 | pixel[k];
  return value;
}

struct Colours {
  std::array<std::array<uint8_t, 3>, 256> table{};
  uint32_t count = 0;
  bool indexed = false;
};

// The table a pixel index looks up: the bitmap's palette, grey levels when it
// has none, black beyond either.
Colours indexColours(const PixelLayout& layout, const XwdHostPaletteCopy& palette) {
  Colours colours;
  if (layout.depth > 8)
    return colours;
  colours.indexed = true;
  if (palette.hasPalette && palette.colorCount > 0) {
    colours.count = palette.colorCount < 256 ? uint32_t(palette.colorCount) : 256;
    for (uint32_t i = 0; i < colours.count; ++i)
      colours.table[i] = {palette.colors[i].red, palette.colors[i].green, palette.colors[i].blue};
  } else {
    colours.count = uint32_t{1} << layout.depth;
    for (uint32_t i = 0; i < colours.count; ++i) {
      const uint8_t grey = scaled(i, layout.depth);
      colours.table[i] = {grey, grey, grey};
    }
  }
  return colours;
}

void trueColour(uint32_t value, uint32_t depth, uint8_t* out) {
  if (depth == 32) {
    out[0] = uint8_t(value >> 16);
    out[1] = uint8_t(value >> 8);
    out[2] = uint8_t(value);
    return;
  }
  const uint32_t blueBits = depth / 3, redBits = depth / 3, greenBits = depth - 2 * (depth / 3);
  out[2] = scaled(value & ((1u << blueBits) - 1), blueBits);
  out[1] = scaled(value >> blueBits & ((1u << greenBits) - 1), greenBits);
  out[0] = scaled(value >> (blueBits + greenBits) & ((1u << redBits) - 1), redBits);
}

}  // namespace

Status choosePixelLayout(const XwdInfo& info, int32_t pixmapFormat, PixelLayout* layout) {
  if (info.width < 1 || info.height < 1)
    return statusInconsistentHeader;
  Status status = checkImageSize(uint64_t(info.width), uint64_t(info.height));
  if (status != statusOk)
    return status;
  if (info.bitsPerPixel < 1 || info.bitsPerPixel > 32)
    return statusUnsupportedDepth;
  const uint64_t width = uint64_t(info.width), height = uint64_t(info.height);
  const uint32_t depth = uint32_t(info.bitsPerPixel);
  PixelLayout chosen;
  chosen.width = uint32_t(width);
  chosen.height = uint32_t(height);
  chosen.depth = depth;
  uint64_t rowBytes = 0;
  if (info.formatCode == formatX10Dump) {
    if (depth > 8)
      return statusUnsupportedDepth;
    chosen.bitsPerPixel = depth;
    rowBytes = paddedBytes(width * depth, 32);
  } else if (info.formatCode == formatX11Dump) {
    // dataSize is the stored row times the height, modulo 2^32: a remainder
    // means the product wrapped, which no image the tool accepts can do.
    if (info.dataSize == 0 || info.dataSize % height != 0)
      return statusInconsistentHeader;
    const uint64_t stride = info.dataSize / height;
    chosen.bitsPerPixel = rowBitsPerPixel(depth, width, stride);
    if (chosen.bitsPerPixel == 0 || (pixmapFormat == 1 && depth > 1)) {
      // One plane row; the module merges depth of them into one row.
      if (stride < paddedBytes(width, 8) || depth == 1)
        return statusInconsistentHeader;
      chosen.planeLayout = true;
      chosen.bitsPerPixel = depth;
      rowBytes = depth * paddedBytes(width, 32);
    } else {
      chosen.littleEndian = chosen.bitsPerPixel % 8 == 0;
      rowBytes = stride;
    }
  } else {
    return statusFormatUnsupported;
  }
  // The bitmap takes a 32-bit row length and the whole of it in memory.
  if (rowBytes > 0x7FFFFFFF || rowBytes * height > (uint64_t{1} << 30))
    return statusImageTooLarge;
  chosen.rowBytes = uint32_t(rowBytes);
  *layout = chosen;
  return statusOk;
}

Status rowsToRgb(const PixelLayout& layout, const XwdHostPaletteCopy& palette, const uint8_t* rows,
                 RgbImage* image) {
  if (rows == nullptr || image == nullptr)
    return statusNullArgument;
  const Colours colours = indexColours(layout, palette);
  const uint32_t mask = layout.depth >= 32 ? 0xFFFFFFFFu : (uint32_t{1} << layout.depth) - 1;
  const uint32_t pixelBytes = layout.bitsPerPixel / 8;
  RgbImage out;
  out.width = layout.width;
  out.height = layout.height;
  out.rgb.resize(size_t(layout.width) * layout.height * 3);
  uint8_t* target = out.rgb.data();
  for (uint32_t y = 0; y < layout.height; ++y) {
    const uint8_t* row = rows + size_t(y) * layout.rowBytes;
    for (uint32_t x = 0; x < layout.width; ++x, target += 3) {
      const uint32_t value =
          (layout.littleEndian
               ? littleEndianValue(row + size_t(x) * pixelBytes, pixelBytes)
               : packedValue(row, uint64_t(x) * layout.bitsPerPixel, layout.bitsPerPixel)) &
          mask;
      if (!colours.indexed) {
        trueColour(value, layout.depth, target);
      } else if (value < colours.count) {
        target[0] = colours.table[value][0];
        target[1] = colours.table[value][1];
        target[2] = colours.table[value][2];
      } else {
        target[0] = target[1] = target[2] = 0;
      }
    }
  }
  *image = std::move(out);
  return statusOk;
}

}  // namespace xwdtool
