// Test fixtures built from readable field lists: header and colormap bytes are
// written at literal (offset, width, value) positions, never through the
// module's own records, so one layout mistake cannot confirm itself.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace testdump {

struct Field {
  uint32_t offset;
  uint32_t width;  // 1, 2 or 4 bytes
  uint64_t value;
};

// Writes value big-endian (most significant byte first) at offset, growing bytes.
void putBig(std::vector<uint8_t>& bytes, uint32_t offset, uint32_t width, uint64_t value);
// Writes value little-endian at offset, growing bytes.
void putLittle(std::vector<uint8_t>& bytes, uint32_t offset, uint32_t width, uint64_t value);
void putFields(std::vector<uint8_t>& bytes, std::initializer_list<Field> fields);
// The big-endian value at offset; bytes past the end read as 0.
uint64_t getBig(const std::vector<uint8_t>& bytes, uint32_t offset, uint32_t width);

// The 25 fields of a version 7 header, defaulting to an 8-bit ZPixmap of
// 4 x 2 pixels without colormap, MSBFirst throughout. A test names only the
// fields that differ, in file order: x11Header({.pixmap_format = 1, .pixmap_depth = 3}).
struct X11Fields {
  uint32_t header_size = 100, file_version = 7, pixmap_format = 2, pixmap_depth = 8,
           pixmap_width = 4, pixmap_height = 2, xoffset = 0, byte_order = 1, bitmap_unit = 8,
           bitmap_bit_order = 1, bitmap_pad = 8, bits_per_pixel = 8, bytes_per_line = 4,
           visual_class = 3, red_mask = 0, green_mask = 0, blue_mask = 0, bits_per_rgb = 8,
           colormap_entries = 0, ncolors = 0, window_width = 4, window_height = 2, window_x = 0,
           window_y = 0, window_bdrwidth = 0;
};
// header_size bytes: the 100-byte header, then zero bytes up to header_size.
std::vector<uint8_t> x11Header(const X11Fields& fields);
// The fields of the version 7 header that `file` starts with; a field past
// its end reads as 0.
X11Fields x11Fields(const std::vector<uint8_t>& file);
// Changes fields of the version 7 header that `file` starts with, in place:
// edit sees the fields the bytes hold, and what it leaves is written back at
// the same offsets. The file keeps its length; a field past its end reads as
// 0 and is not written.
void editX11Header(std::vector<uint8_t>& file, const std::function<void(X11Fields&)>& edit);

// The 13 fields of a version 6 header, defaulting to an 8-plane ZFormat image
// of 4 x 2 pixels without colormap, display_type 3.
struct X10Fields {
  uint32_t header_size = 40, file_version = 6;
  int32_t display_type = 3, display_planes = 8;
  uint32_t pixmap_format = 1;
  int32_t pixmap_width = 4, pixmap_height = 2;
  uint16_t window_width = 4, window_height = 2, window_x = 0, window_y = 0, window_bdrwidth = 0;
  int16_t window_ncolors = 0;
};
// The same three for the version 6 header.
std::vector<uint8_t> x10Header(const X10Fields& fields);
X10Fields x10Fields(const std::vector<uint8_t>& file);
void editX10Header(std::vector<uint8_t>& file, const std::function<void(X10Fields&)>& edit);

// One version 7 colormap entry as 12 file bytes, components big-endian.
std::vector<uint8_t> x11ColorBig(uint32_t pixel, uint16_t red, uint16_t green, uint16_t blue,
                                 uint8_t flags = 7);
// One version 6 colormap entry as 8 file bytes, big-endian.
std::vector<uint8_t> x10ColorBig(uint16_t pixel, uint16_t red, uint16_t green, uint16_t blue);

void append(std::vector<uint8_t>& bytes, const std::vector<uint8_t>& more);
std::string hex(const std::vector<uint8_t>& bytes);

}  // namespace testdump
