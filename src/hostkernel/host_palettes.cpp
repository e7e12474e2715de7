#include <cstdlib>
#include <cstring>

#include "host_bitmap_store.h"
#include "host_palette_object.h"
#include "xwdfilter/host_kernel.h"

// Generated palettes answer any bit count a header can carry, so that a
// well-formed file never fails for want of one: at most 0 bits gives an empty
// palette, more than 8 the 8-bit one (a palette holds 256 colours at most).
namespace {

HostPalette* newPalette(int32_t colorCount) {
  auto* palette = static_cast<HostPalette*>(std::calloc(1, sizeof(HostPalette)));
  if (palette != nullptr)
    palette->colorCount = colorCount;
  return palette;
}

ColorQuad quad(uint8_t red, uint8_t green, uint8_t blue) {
  return ColorQuad{blue, green, red, 0};
}

// Level v of a component with `bits` bits, spread evenly from 0 to 255.
uint8_t level(uint32_t v, int bits) {
  if (bits <= 0)
    return 0;
  uint32_t top = (1u << bits) - 1;
  return static_cast<uint8_t>((v * 255 + top / 2) / top);
}

int paletteBits(int32_t bitsPerPixel) {
  return bitsPerPixel > 8 ? 8 : bitsPerPixel;
}

// The 16 colours of the classic PC text and 16-colour modes, in their order.
void fillPcColors(HostPalette* palette) {
  static constexpr uint8_t rgb[16][3] = {
      {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
      {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
      {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
      {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF}};
  for (int i = 0; i < 16; ++i)
    palette->colors[i] = quad(rgb[i][0], rgb[i][1], rgb[i][2]);
}

// An RGB cube with red in the high bits and blue in the low ones; 8 bits
// split 3-3-2, fewer bits take from blue first.
void fillColorCube(HostPalette* palette, int bits) {
  int blueBits = bits / 3;
  int redBits = (bits - blueBits + 1) / 2;
  int greenBits = bits - blueBits - redBits;
  for (int32_t i = 0; i < palette->colorCount; ++i) {
    uint32_t v = static_cast<uint32_t>(i);
    uint32_t blue = v & ((1u << blueBits) - 1);
    uint32_t green = (v >> blueBits) & ((1u << greenBits) - 1);
    uint32_t red = v >> (blueBits + greenBits);
    palette->colors[i] = quad(level(red, redBits), level(green, greenBits), level(blue, blueBits));
  }
}

}  // namespace

extern "C" PaletteHandle hkGreyPalette(int32_t bitsPerPixel) {
  int bits = paletteBits(bitsPerPixel);
  HostPalette* palette = newPalette(bits <= 0 ? 0 : int32_t{1} << bits);
  if (palette == nullptr)
    return nullptr;
  for (int32_t i = 0; i < palette->colorCount; ++i) {
    uint8_t grey = level(static_cast<uint32_t>(i), bits);
    palette->colors[i] = quad(grey, grey, grey);
  }
  return palette;
}

extern "C" PaletteHandle hkFixedPalette(int32_t bitsPerPixel) {
  int bits = paletteBits(bitsPerPixel);
  HostPalette* palette = newPalette(bits <= 0 ? 0 : int32_t{1} << bits);
  if (palette == nullptr)
    return nullptr;
  if (bits == 1) {
    palette->colors[1] = quad(0xFF, 0xFF, 0xFF);
  } else if (bits == 4) {
    fillPcColors(palette);
  } else if (bits > 1) {
    fillColorCube(palette, bits);
  }
  return palette;
}

extern "C" PaletteHandle hkPaletteFromColors(const ColorQuad* colors, int32_t count) {
  if (count < 0 || count > 256 || (colors == nullptr && count > 0))
    return nullptr;
  HostPalette* palette = newPalette(count);
  if (palette != nullptr && count > 0) {
    std::memcpy(palette->colors, colors, sizeof(ColorQuad) * static_cast<size_t>(count));
  }
  return palette;
}

extern "C" int32_t hkFreePalette(PaletteHandle palette, int32_t /*line*/,
                                 const char16_t* /*file*/) {
  std::free(palette);
  return statusOk;
}

extern "C" int32_t hkSetBitmapPalette(HostBitmap* bitmap, PaletteHandle palette, int32_t count) {
  xwdhost::BitmapStore* store = xwdhost::bitmapStore(bitmap);
  if (store == nullptr)
    return statusNullArgument;
  XwdHostPaletteCopy& copy = store->palette;
  copy.hasPalette = palette != nullptr;
  copy.entryCount = count;
  copy.colorCount = palette != nullptr ? palette->colorCount : 0;
  std::memset(copy.colors, 0, sizeof copy.colors);
  if (palette != nullptr) {
    std::memcpy(copy.colors, palette->colors,
                sizeof(ColorQuad) * static_cast<size_t>(palette->colorCount));
  }
  return statusOk;
}
