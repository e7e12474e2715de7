// Reducing an RgbImage to a palette of at most 2, 16 or 256 colours and the
// image to palette indices, with optional Floyd-Steinberg error diffusion.
#pragma once

#include <cstdint>
#include <vector>

#include "rgb_image.h"
#include "xwdfilter/status.h"

namespace xwdpicture {

struct PaletteColor {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  friend bool operator==(const PaletteColor&, const PaletteColor&) = default;
};

// One index per pixel, rows top to bottom, into colors.
struct IndexedImage {
  std::vector<PaletteColor> colors;  // at most the count asked for
  std::vector<uint8_t> indices;
};

// The distinct colours of the image, packed 0xRRGGBB, in ascending order;
// false (and colors cut short) once more than limit were found.
bool distinctColors(const RgbView& image, uint32_t limit, std::vector<uint32_t>* colors);

// A palette of at most maxColors (2 to 256) for the image: its own colours
// when it has no more than that, else the means of median-cut boxes.
int32_t medianCutPalette(const RgbView& image, uint32_t maxColors,
                         std::vector<PaletteColor>* palette);

// Maps every pixel to its nearest palette colour (squared RGB distance), with
// the error spread to the neighbours when dither is set.
int32_t mapToPalette(const RgbView& image, const std::vector<PaletteColor>& palette, bool dither,
                     std::vector<uint8_t>* indices);

// The whole reduction for a depth of 1, 4 or 8 bits. At 1 bit an image of more
// than two colours gets black and white, chosen by luminance (thresholded at
// the middle grey, or error-diffused when dither is set); otherwise the palette
// is exact when the image has at most 2^bits colours, else a median cut.
int32_t quantizeImage(const RgbView& image, int32_t bitsPerPixel, bool dither,
                      IndexedImage* indexed);

}  // namespace xwdpicture
