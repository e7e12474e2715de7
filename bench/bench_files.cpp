/*
 * Produces XWD dumps whose pixel data depends on just a seed and a stored row number, so a row can
 * be recomputed later without keeping the image. The shape's layout decides row length, row count
 * and which header builder runs; writeDump then puts out header, colormap and rows in that order.
 * expectedRow regenerates the same pattern and applies the bit turning or plane merge that the
 * layout calls for. Both must be given the same shape and seed, or the comparison means nothing.
 */
#include "bench_files.h"

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "merge_planes_plain.h"

namespace xwdbench {

namespace {

// Bits above the given width are dropped: width 2 with 0x11234 writes 0x12, 0x34. The caller
// provides room for width bytes.
void putBig(uint8_t* at, uint32_t width, uint64_t value) {
  for (uint32_t k = 0; k < width; ++k)
    at[k] = uint8_t(value >> (8 * (width - 1 - k)));
}

// Takes bits but returns bytes, rounded up to whole 32-bit words: 33 bits need 2 words, so 8
// bytes. The 64-bit parameter keeps width times depth from wrapping in callers that widen first.
uint32_t paddedBits(uint64_t bits) {
  return uint32_t((bits + 31) / 32 * 4);
}

uint32_t planeRow(const DumpShape& shape) {
  return paddedBits(shape.width);
}

bool isPlanes(Layout layout) {
  return layout == Layout::x11Planes || layout == Layout::x10Planes;
}

bool isX10(Layout layout) {
  return layout == Layout::x10Z || layout == Layout::x10Planes;
}

// The 25 big-endian fields of a version 7 header, by position.
std::vector<uint8_t> x11Header(const DumpShape& shape) {
  uint32_t format = 2, bitOrder = 1, unit = 8, pad = 32, visual = 4;
  uint32_t bitsPerPixel = shape.depth;
  if (shape.layout == Layout::x11Bitmap) {
    format = 0, bitOrder = 0, unit = 32, visual = 0, bitsPerPixel = 1;
  } else if (shape.layout == Layout::x11Planes) {
    format = 1, bitsPerPixel = 1;
  }
  // Visual class 3 is PseudoColor, which looks pixels up in the colormap; without entries a
  // ZPixmap or XYPixmap stays 4, TrueColor.
  if (shape.colors > 0)
    visual = 3;
  const uint32_t fields[25] = {
      100,
      7,
      format,
      shape.depth,
      shape.width,
      shape.height,
      0,
      1,
      unit,
      bitOrder,
      pad,
      bitsPerPixel,
      shape.layout == Layout::x11Planes ? planeRow(shape) : storedRowLength(shape),
      visual,
      0,
      0,
      0,
      8,
      shape.colors,
      shape.colors,
      shape.width,
      shape.height,
      0,
      0,
      0};
  // The vector starts zeroed, so the last byte of each 12-byte colormap entry, which the loop
  // below leaves alone, is 0.
  std::vector<uint8_t> bytes(100 + 12 * size_t(shape.colors));
  for (int k = 0; k < 25; ++k)
    putBig(&bytes[size_t(4 * k)], 4, fields[k]);
  for (uint32_t c = 0; c < shape.colors; ++c) {
    uint8_t* entry = &bytes[100 + 12 * size_t(c)];
    putBig(entry, 4, c);
    // The ramp wraps at 8 bits and sits in the high byte: entry 100 gets red 300 & 0xFF = 44,
    // stored as 0x2C00.
    putBig(entry + 4, 2, (c * 3 & 0xFF) << 8);
    putBig(entry + 6, 2, (c * 5 & 0xFF) << 8);
    putBig(entry + 8, 2, (c * 7 & 0xFF) << 8);
    // Flags 1, 2 and 4 together mark red, green and blue as all present.
    entry[10] = 7;
  }
  return bytes;
}

// Seven 32-bit and six 16-bit big-endian fields of a version 6 header.
std::vector<uint8_t> x10Header(const DumpShape& shape) {
  std::vector<uint8_t> bytes(40 + 8 * size_t(shape.colors));
  const uint32_t wide[7] = {
      40, 6, 3, shape.depth, shape.layout == Layout::x10Z ? 1u : 0u, shape.width, shape.height};
  for (int k = 0; k < 7; ++k)
    putBig(&bytes[size_t(4 * k)], 4, wide[k]);
  // These fill bytes 28 to 39, right after the seven wide fields, so the colormap starts at 40.
  const uint32_t narrow[6] = {shape.width & 0xFFFF, shape.height & 0xFFFF, 0, 0, 0, shape.colors};
  for (int k = 0; k < 6; ++k)
    putBig(&bytes[size_t(28 + 2 * k)], 2, narrow[k]);
  for (uint32_t c = 0; c < shape.colors; ++c) {
    uint8_t* entry = &bytes[40 + 8 * size_t(c)];
    putBig(entry, 2, c);
    putBig(entry + 2, 2, (c * 3 & 0xFF) << 8);
    putBig(entry + 4, 2, (c * 5 & 0xFF) << 8);
    putBig(entry + 6, 2, (c * 7 & 0xFF) << 8);
  }
  return bytes;
}

// An MSBFirst XYBitmap row with 32-bit units and 32-bit pad, as the reader
// turns it: every unit but the one ending on the last byte reversed, then
// every byte's bits reversed.
void turnBitmapRow(uint8_t* row, uint32_t length) {
  if (length != 4)
    for (uint64_t s = 0; s + 4 < length; s += 4) {
      // Swapping the bytes here and the bits below reverses the whole 32-bit unit. In a 12-byte
      // row this happens to the units at 0 and 4.
      std::swap(row[s], row[s + 3]);
      std::swap(row[s + 1], row[s + 2]);
    }
  for (uint32_t k = 0; k < length; ++k) {
    uint8_t b = row[k], r = 0;
    for (int bit = 0; bit < 8; ++bit)
      r = uint8_t(r | ((b >> bit & 1) << (7 - bit)));
    row[k] = r;
  }
}

}  // namespace

// The state starts from seed and index alone, so rows can be made in any order and still match.
// Each step is a splitmix64 round giving 8 bytes; a length of 12 takes 8, then 4.
void patternRow(uint64_t seed, uint64_t index, uint8_t* out, size_t length) {
  uint64_t state = seed * 0x9E3779B97F4A7C15ull ^ (index + 1) * 0xD1B54A32D192ED03ull;
  for (size_t at = 0; at < length; at += 8) {
    state += 0x9E3779B97F4A7C15ull;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    size_t n = length - at < 8 ? length - at : 8;
    std::memcpy(out + at, &z, n);
  }
}

uint32_t storedRowLength(const DumpShape& shape) {
  switch (shape.layout) {
    case Layout::x11Z:
    case Layout::x10Z:
      return paddedBits(uint64_t(shape.width) * shape.depth);
    case Layout::x11Bitmap:
    case Layout::x11Planes:
    case Layout::x10Planes:
      return planeRow(shape);
  }
  return 0;
}

uint64_t storedRowCount(const DumpShape& shape) {
  return isPlanes(shape.layout) ? uint64_t(shape.height) * shape.depth : shape.height;
}

// Version 7 planes keep their own padding when merged, version 6 planes do not. With width 33 and
// depth 8 the first gives 8 * 8 = 64 bytes, the second 264 bits padded to 36 bytes.
uint32_t deliveredRowLength(const DumpShape& shape) {
  if (shape.layout == Layout::x11Planes)
    return shape.depth * planeRow(shape);
  if (shape.layout == Layout::x10Planes)
    return paddedBits(uint64_t(shape.width) * shape.depth);
  return storedRowLength(shape);
}

uint64_t imageBytes(const DumpShape& shape) {
  return storedRowCount(shape) * storedRowLength(shape);
}

bool writeDump(const std::string& path, const DumpShape& shape, uint64_t seed) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file)
    return false;
  std::vector<uint8_t> header = isX10(shape.layout) ? x10Header(shape) : x11Header(shape);
  bool ok = std::fwrite(header.data(), 1, header.size(), file) == header.size();
  const uint32_t length = storedRowLength(shape);
  const uint64_t rows = storedRowCount(shape);
  // Rows go out in blocks of about 4 MiB.
  const uint64_t perBlock = length >= (4u << 20) ? 1 : (4u << 20) / length;
  std::vector<uint8_t> block(size_t(perBlock) * length);
  for (uint64_t row = 0; ok && row < rows; row += perBlock) {
    uint64_t count = rows - row < perBlock ? rows - row : perBlock;
    for (uint64_t k = 0; k < count; ++k)
      patternRow(seed, row + k, block.data() + k * length, length);
    ok = std::fwrite(block.data(), 1, size_t(count * length), file) == count * length;
  }
  // fclose comes first in the condition so the file is closed even after a failed write; it also
  // flushes, so its own failure counts.
  return std::fclose(file) == 0 && ok;
}

void expectedRow(const DumpShape& shape, uint64_t seed, uint32_t row, uint8_t* out) {
  const uint32_t length = storedRowLength(shape);
  if (!isPlanes(shape.layout)) {
    patternRow(seed, row, out, length);
    if (shape.layout == Layout::x11Bitmap)
      turnBitmapRow(out, length);
    return;
  }
  // Version 7 stores the most significant plane first, version 6 the least.
  std::vector<std::vector<uint8_t>> planeRows(shape.depth, std::vector<uint8_t>(length));
  std::vector<const uint8_t*> planes(shape.depth);
  for (uint32_t j = 0; j < shape.depth; ++j) {
    // Planes are stored one whole plane after another: with height 100, row 5 of plane 2 is stored
    // row 205.
    patternRow(seed, uint64_t(j) * shape.height + row, planeRows[j].data(), length);
    planes[shape.layout == Layout::x11Planes ? shape.depth - 1 - j : j] = planeRows[j].data();
  }
  xwd::mergePlanesPlain(shape.depth, out, int32_t(deliveredRowLength(shape)), planes.data(),
                        int32_t(length));
}

// mkdtemp overwrites the X's in place, hence the writable, terminated copy. If it fails, path_
// stays empty and ok() returns false.
TempDir::TempDir() {
  std::error_code error;
  std::string pattern = (std::filesystem::temp_directory_path(error) / "xwdbench-XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) != nullptr)
    path_ = name.data();
}

TempDir::~TempDir() {
  if (path_.empty())
    return;
  std::error_code ignored;
  // The error_code overload reports failure without throwing, which matters inside a destructor.
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace xwdbench
