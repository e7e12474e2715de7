// Pictures whose every pixel the tests know, written in the forms the peers
// read, and the colours X puts on a screen tiled with a known bitmap.
#pragma once

#include <cstdint>
#include <string>

#include "rgb_image.h"

namespace pixbuftest {

using xwdpicture::RgbImage;

// More than 256 colours: every component a different function of x and y.
RgbImage manyColours(uint32_t width, uint32_t height);
// Twelve colours in diagonal bands.
RgbImage twelveColours(uint32_t width, uint32_t height);
// Twelve colours of 5-6-5 levels widened to the nearest 8-bit values,
// so that a 16-bit file holds them exactly.
RgbImage rgb565Colours(uint32_t width, uint32_t height);
// Four blocks of strong colours, each a quarter of the picture.
RgbImage fourBlocks(uint32_t width, uint32_t height);
// The blocks' colours, top left, top right, bottom left, bottom right.
extern const uint8_t fourBlockColours[4][3];

bool writePpm(const std::string& path, const RgbImage& image);
// Raw frames for FFmpeg: rgb24 bytes, or rgb565 little-endian words.
bool writeRgb24(const std::string& path, const RgbImage& image);
bool writeRgb565le(const std::string& path, const RgbImage& image);

// An X bitmap of 8 x 4 pixels, and the screen tiled with it in `on` where a
// bit is set and `off` elsewhere (xsetroot -bitmap F -fg on -bg off).
constexpr uint8_t tileRows[4] = {0x0f, 0x3c, 0xf0, 0xc3};
bool writeTileBitmap(const std::string& path);
RgbImage tiledScreen(uint32_t width, uint32_t height, const uint8_t on[3], const uint8_t off[3]);

RgbImage solid(uint32_t width, uint32_t height, const uint8_t colour[3]);

}  // namespace pixbuftest
