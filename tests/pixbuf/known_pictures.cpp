#include "known_pictures.h"

#include <cstdio>
#include <fstream>

#include "pnm_io.h"

namespace pixbuftest {

namespace {

constexpr uint8_t twelve[12][3] = {
    {0, 0, 0},     {255, 255, 255}, {200, 30, 40},   {20, 180, 60}, {30, 60, 210}, {250, 210, 20},
    {120, 0, 160}, {0, 150, 150},   {128, 128, 128}, {255, 128, 0}, {90, 60, 30},  {170, 220, 255}};

// 5-, 6- and 5-bit levels, widened to the nearest of 256.
constexpr uint8_t levels565[12][3] = {{0, 0, 0},    {31, 63, 31}, {25, 7, 5},  {2, 45, 8},
                                      {4, 8, 27},   {31, 52, 2},  {15, 0, 20}, {0, 37, 18},
                                      {16, 32, 16}, {31, 32, 0},  {11, 15, 4}, {21, 55, 31}};

uint8_t widen(uint32_t level, uint32_t bits) {
  const uint32_t top = (1u << bits) - 1;
  return uint8_t((level * 255 + top / 2) / top);
}

RgbImage blank(uint32_t width, uint32_t height) {
  RgbImage image;
  image.width = width;
  image.height = height;
  image.rgb.resize(size_t(width) * height * 3);
  return image;
}

void put(RgbImage* image, uint32_t x, uint32_t y, const uint8_t colour[3]) {
  uint8_t* at = &image->rgb[(size_t(y) * image->width + x) * 3];
  at[0] = colour[0];
  at[1] = colour[1];
  at[2] = colour[2];
}

bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

}  // namespace

const uint8_t fourBlockColours[4][3] = {
    {224, 16, 48}, {16, 192, 96}, {32, 64, 208}, {240, 208, 32}};

RgbImage manyColours(uint32_t width, uint32_t height) {
  RgbImage image = blank(width, height);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t colour[3] = {uint8_t(x * 37 + y * 11), uint8_t(x * 5 + y * 29),
                                 uint8_t(x * x + y * 3)};
      put(&image, x, y, colour);
    }
  return image;
}

RgbImage twelveColours(uint32_t width, uint32_t height) {
  RgbImage image = blank(width, height);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      put(&image, x, y, twelve[(x / 3 + y / 2) % 12]);
  return image;
}

RgbImage rgb565Colours(uint32_t width, uint32_t height) {
  RgbImage image = blank(width, height);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* level = levels565[(x / 2 + y) % 12];
      const uint8_t colour[3] = {widen(level[0], 5), widen(level[1], 6), widen(level[2], 5)};
      put(&image, x, y, colour);
    }
  return image;
}

RgbImage fourBlocks(uint32_t width, uint32_t height) {
  RgbImage image = blank(width, height);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      put(&image, x, y, fourBlockColours[(y * 2 / height) * 2 + x * 2 / width]);
  return image;
}

RgbImage solid(uint32_t width, uint32_t height, const uint8_t colour[3]) {
  RgbImage image = blank(width, height);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      put(&image, x, y, colour);
  return image;
}

bool writePpm(const std::string& path, const RgbImage& image) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr)
    return false;
  const bool written = xwdtool::writePnm(file, image, xwdtool::PnmKind::ppm) == statusOk;
  return std::fclose(file) == 0 && written;
}

bool writeRgb24(const std::string& path, const RgbImage& image) {
  return writeBytes(path, image.rgb);
}

bool writeRgb565le(const std::string& path, const RgbImage& image) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < image.rgb.size(); i += 3) {
    const uint16_t word =
        uint16_t((image.rgb[i] >> 3) << 11 | (image.rgb[i + 1] >> 2) << 5 | image.rgb[i + 2] >> 3);
    bytes.push_back(uint8_t(word & 255));
    bytes.push_back(uint8_t(word >> 8));
  }
  return writeBytes(path, bytes);
}

bool writeTileBitmap(const std::string& path) {
  std::ofstream out(path);
  // The declaration ends its line: libX11 reads it line by line.
  out << "#define tile_width 8\n#define tile_height 4\nstatic unsigned char tile_bits[] = {\n";
  for (int row = 0; row < 4; ++row) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02x", tileRows[row]);
    out << (row ? ", " : "  ") << hex;
  }
  out << "};\n";
  return bool(out);
}

RgbImage tiledScreen(uint32_t width, uint32_t height, const uint8_t on[3], const uint8_t off[3]) {
  RgbImage image = blank(width, height);
  // X bitmaps hold the leftmost pixel in the lowest bit.
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      put(&image, x, y, (tileRows[y % 4] >> (x % 8)) & 1 ? on : off);
  return image;
}

}  // namespace pixbuftest
