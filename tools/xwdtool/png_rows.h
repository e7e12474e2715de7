// The rows of a PNG's image data made from the tool's RGB image: grey
// levels, palette indices packed at 1, 2, 4 or 8 bits, or the RGB bytes as
// they are, one row at a time so that no second copy of the image is made.
#pragma once

#include <cstddef>
#include <cstdint>

#include "colour_census.h"
#include "rgb_image.h"
#include "status_names.h"

namespace xwdtool {

enum PngColourType : uint8_t { pngGrey = 0, pngRgb = 2, pngPalette = 3 };

struct PngRowSource {
  const RgbImage* image = nullptr;
  PngColourType colourType = pngRgb;
  uint8_t bitDepth = 8;                  // 1, 2, 4 or 8 for a palette; 8 otherwise
  const ColourTable* palette = nullptr;  // a palette's colours, in index order
  const uint8_t* places = nullptr;       // a palette's index of every pixel
  size_t rowBytes = 0;                   // bytes of one unfiltered row
  uint32_t bytesPerPixel = 1;            // the filters' pixel step: 3 for RGB, else 1
  bool filtered = false;                 // palettes compress best unfiltered
};

// The source for an image of the given type; a palette image needs its
// census with places (statusBadFormat without, or beyond 256 colours).
Status pngRowSourceFor(const RgbImage& image, PngColourType colourType, const ColourCensus* census,
                       PngRowSource* source);

// Row y: *row points into the image for RGB and 8-bit palettes, else into
// scratch (rowBytes).
Status pngSourceRow(const PngRowSource& source, uint32_t y, uint8_t* scratch, const uint8_t** row);

}  // namespace xwdtool
