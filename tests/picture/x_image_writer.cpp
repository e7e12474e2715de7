#include "x_image_writer.h"

#include "dump_bytes.h"

namespace ximage {

namespace {

bool bitLayout(const Image& image) {
  return image.format != zPixmap || image.bitsPerPixel == 1;
}

// Pixel x of a 1-bit scanline: unit x / bitmap_unit, bit x % bitmap_unit
// counted from the unit's most significant bit (MSBFirst) or its least
// (LSBFirst); the unit's bytes stored most significant first or last.
void putBit(const Image& image, uint8_t* line, uint32_t length, uint32_t x) {
  const uint32_t unitBits = image.bitmapUnit, unitBytes = unitBits / 8;
  const uint32_t within = x % unitBits;
  const uint32_t bit = image.bitOrder == msbFirst ? unitBits - 1 - within : within;
  const uint32_t significance = bit / 8;
  const uint32_t byte = image.byteOrder == msbFirst ? unitBytes - 1 - significance : significance;
  const uint64_t offset = uint64_t(x / unitBits) * unitBytes + byte;
  // X keeps scanlines in whole units; bytes of a unit past the line are lost.
  if (offset < length)
    line[offset] |= uint8_t(1u << (bit % 8));
}

void putPixel(const Image& image, uint8_t* line, uint32_t x, uint32_t value) {
  const uint32_t bpp = image.bitsPerPixel;
  if (bpp == 4) {
    const bool high = (x % 2 == 0) == (image.byteOrder == msbFirst);
    line[x / 2] |= uint8_t(high ? (value & 15) << 4 : value & 15);
    return;
  }
  const uint32_t bytes = bpp / 8;
  uint8_t* at = line + uint64_t(x) * bytes;
  for (uint32_t k = 0; k < bytes; ++k) {
    const uint32_t shift = image.byteOrder == msbFirst ? 8 * (bytes - 1 - k) : 8 * k;
    at[k] = uint8_t(value >> shift);
  }
}

}  // namespace

uint32_t paddedLine(const Image& image) {
  const uint64_t bits = uint64_t(image.width) * (image.format == zPixmap ? image.bitsPerPixel : 1);
  const uint64_t pad = image.bitmapPad;
  return uint32_t((bits + pad - 1) / pad * pad / 8);
}

uint32_t lineBytes(const Image& image) {
  return image.bytesPerLine != 0 ? image.bytesPerLine : paddedLine(image);
}

std::vector<uint8_t> imageData(const Image& image) {
  const uint32_t length = lineBytes(image);
  const uint32_t planes = image.format == xyPixmap ? image.depth : 1;
  std::vector<uint8_t> data(size_t(length) * image.height * planes, 0);
  for (uint32_t p = 0; p < planes; ++p) {
    // XYPixmap planes go from the most significant bit down.
    const uint32_t bit = image.format == xyPixmap ? image.depth - 1 - p : 0;
    for (uint32_t y = 0; y < image.height; ++y) {
      uint8_t* line = data.data() + (size_t(p) * image.height + y) * length;
      for (uint32_t x = 0; x < image.width; ++x) {
        const uint32_t value = image.pixels.at(size_t(y) * image.width + x);
        if (!bitLayout(image))
          putPixel(image, line, x, value);
        else if ((value >> bit) & 1)
          putBit(image, line, length, x);
      }
    }
  }
  return data;
}

std::vector<uint8_t> x11File(const Image& image) {
  testdump::X11Fields f{.header_size = uint32_t(100 + image.nameBytes.size()),
                        .pixmap_format = image.format,
                        .pixmap_depth = image.depth,
                        .pixmap_width = image.width,
                        .pixmap_height = image.height,
                        .byte_order = image.byteOrder,
                        .bitmap_unit = image.bitmapUnit,
                        .bitmap_bit_order = image.bitOrder,
                        .bitmap_pad = image.bitmapPad,
                        .bits_per_pixel = image.bitsPerPixel,
                        .bytes_per_line = lineBytes(image),
                        .visual_class = image.visualClass,
                        .red_mask = image.redMask,
                        .green_mask = image.greenMask,
                        .blue_mask = image.blueMask,
                        .colormap_entries = uint32_t(image.colormap.size()),
                        .ncolors = uint32_t(image.colormap.size()),
                        .window_width = image.width,
                        .window_height = image.height};
  std::vector<uint8_t> file = testdump::x11Header(f);
  for (size_t k = 0; k < image.nameBytes.size(); ++k)
    file[100 + k] = uint8_t(image.nameBytes[k]);
  for (const Entry& e : image.colormap)
    testdump::append(file, testdump::x11ColorBig(e.pixel, e.red, e.green, e.blue));
  testdump::append(file, imageData(image));
  return file;
}

std::vector<uint8_t> x10File(const Image6& image) {
  testdump::X10Fields f{.header_size = uint32_t(40 + image.nameBytes.size()),
                        .display_type = image.displayType,
                        .display_planes = image.planes,
                        .pixmap_format = image.format,
                        .pixmap_width = int32_t(image.width),
                        .pixmap_height = int32_t(image.height),
                        .window_width = uint16_t(image.width),
                        .window_height = uint16_t(image.height),
                        .window_ncolors = int16_t(image.colormap.size())};
  std::vector<uint8_t> file = testdump::x10Header(f);
  for (size_t k = 0; k < image.nameBytes.size(); ++k)
    file[40 + k] = uint8_t(image.nameBytes[k]);
  for (const Entry& e : image.colormap)
    testdump::append(file, testdump::x10ColorBig(uint16_t(e.pixel), e.red, e.green, e.blue));
  const uint32_t planes = uint32_t(image.planes);
  auto setBit = [](std::vector<uint8_t>& bytes, size_t start, uint64_t position) {
    bytes[start + position / 8] |= uint8_t(0x80 >> (position % 8));
  };
  std::vector<uint8_t> data;
  if (image.format == 1) {
    const size_t row = (size_t(image.width) * planes + 31) / 32 * 4;
    data.assign(row * image.height, 0);
    for (uint32_t y = 0; y < image.height; ++y)
      for (uint32_t x = 0; x < image.width; ++x)
        for (uint32_t b = 0; b < planes; ++b)
          if ((image.pixels.at(size_t(y) * image.width + x) >> (planes - 1 - b)) & 1)
            setBit(data, y * row, uint64_t(x) * planes + b);
  } else {
    const size_t row = (size_t(image.width) + 31) / 32 * 4;
    data.assign(row * image.height * planes, 0);
    for (uint32_t p = 0; p < planes; ++p)
      for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x)
          if ((image.pixels.at(size_t(y) * image.width + x) >> p) & 1)
            setBit(data, (size_t(p) * image.height + y) * row, x);
  }
  testdump::append(file, data);
  return file;
}

}  // namespace ximage
