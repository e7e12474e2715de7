// The rows of a PNG's image data, made one at a time so that no second copy
// of the image is made: from the tool's RGB image (grey levels, palette
// indices packed at 1, 2, 4 or 8 bits, or the RGB bytes as they are), or
// from an image of byte values with a table of what each value becomes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "colour_census.h"
#include "picture_names.h"
#include "rgb_image.h"
#include "status_names.h"

namespace xwdtool {

enum PngColourType : uint8_t { pngGrey = 0, pngRgb = 2, pngPalette = 3 };

struct PngRowSource {
  uint32_t width = 0;
  uint32_t height = 0;
  PngColourType colourType = pngRgb;
  uint8_t bitDepth = 8;                            // 1, 2, 4 or 8 for a palette; 8 otherwise
  const std::vector<uint32_t>* colours = nullptr;  // a palette's, 0xRRGGBB in index order
  size_t rowBytes = 0;                             // bytes of one unfiltered row
  uint32_t bytesPerPixel = 1;                      // the filters' pixel step: 3 for RGB, else 1
  bool filtered = false;                           // palettes compress best unfiltered
  // One of: the RGB image (with places for a palette), or values and what
  // each becomes (a palette index or a grey level).
  const RgbImage* image = nullptr;
  const uint8_t* places = nullptr;    // a palette's index of every pixel
  const uint8_t* values = nullptr;    // width x height
  const uint8_t* valueMap = nullptr;  // 256 entries
};

// The source for an RGB image of the given type; a palette image needs its
// census with places (statusBadFormat without, or beyond 256 colours).
Status pngRowSourceFor(const RgbImage& image, PngColourType colourType, const ColourCensus* census,
                       PngRowSource* source);

// The source for an image of values: grey or palette (by the number of
// colours), valueMap giving each value's index or grey level.
Status pngRowSourceForValues(uint32_t width, uint32_t height, const uint8_t* values,
                             PngColourType colourType, const std::vector<uint32_t>* colours,
                             const uint8_t* valueMap, PngRowSource* source);

// Row y: *row points into the image for RGB and 8-bit palettes of an RGB
// image, else into scratch (rowBytes).
Status pngSourceRow(const PngRowSource& source, uint32_t y, uint8_t* scratch, const uint8_t** row);

}  // namespace xwdtool
