// XWD files whose pixels are stored the way the X Window System defines an
// image, written from pixel values without any of the host library's code:
// 1-bit data in units of bitmap_unit bits stored in byte_order with pixels in
// a unit by bitmap_bit_order, 4-bit pixels with their nibbles in byte_order,
// wider pixels as units of bits_per_pixel in byte_order, XYPixmap planes from
// the most significant down. Version 6 files as their reader takes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ximage {

struct Entry {
  uint32_t pixel;
  uint16_t red, green, blue;
};

enum : uint32_t { xyBitmap = 0, xyPixmap = 1, zPixmap = 2 };
enum : uint32_t { lsbFirst = 0, msbFirst = 1 };

struct Image {
  uint32_t format = zPixmap;
  uint32_t depth = 8;
  uint32_t width = 1;
  uint32_t height = 1;
  uint32_t byteOrder = msbFirst;
  uint32_t bitmapUnit = 32;
  uint32_t bitOrder = msbFirst;
  uint32_t bitmapPad = 32;
  uint32_t bitsPerPixel = 8;  // 1 for the bitmap layouts
  uint32_t bytesPerLine = 0;  // 0: the length X pads a scanline to
  uint32_t visualClass = 3;
  uint32_t redMask = 0, greenMask = 0, blueMask = 0;
  std::vector<Entry> colormap;
  // Bytes between the fixed header and header_size, as they stand.
  std::string nameBytes;
  std::vector<uint32_t> pixels;  // width x height values, first row first
};

// X's scanline length: width x bits_per_pixel (1 bit for XYBitmap and each
// XYPixmap plane) rounded up to bitmap_pad bits.
uint32_t paddedLine(const Image& image);
uint32_t lineBytes(const Image& image);  // bytesPerLine, or paddedLine
// The image data as X lays it out, every plane of an XYPixmap.
std::vector<uint8_t> imageData(const Image& image);
// Header, name bytes, colormap (12-byte entries, big-endian) and image data.
std::vector<uint8_t> x11File(const Image& image);

struct Image6 {
  uint32_t format = 1;  // 0 XYFormat, 1 ZFormat
  int32_t planes = 8;
  uint32_t width = 1;
  uint32_t height = 1;
  int32_t displayType = 1;
  std::vector<Entry> colormap;
  std::string nameBytes;
  std::vector<uint32_t> pixels;
};

// Rows of (width x planes + 31) / 32 x 4 bytes, pixels most significant bit
// first; XYFormat planes of (width + 31) / 32 x 4 bytes a row, the first plane
// the least significant bit, as the version 6 reader merges them.
std::vector<uint8_t> x10File(const Image6& image);

}  // namespace ximage
