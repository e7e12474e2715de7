#include "dump_bytes.h"

#include <cstdio>

namespace testdump {

void putBig(std::vector<uint8_t>& bytes, uint32_t offset, uint32_t width, uint64_t value) {
  if (bytes.size() < offset + width)
    bytes.resize(offset + width);
  for (uint32_t i = 0; i < width; ++i)
    bytes[offset + i] = uint8_t(value >> (8 * (width - 1 - i)));
}

void putLittle(std::vector<uint8_t>& bytes, uint32_t offset, uint32_t width, uint64_t value) {
  if (bytes.size() < offset + width)
    bytes.resize(offset + width);
  for (uint32_t i = 0; i < width; ++i)
    bytes[offset + i] = uint8_t(value >> (8 * i));
}

void putFields(std::vector<uint8_t>& bytes, std::initializer_list<Field> fields) {
  for (const Field& f : fields)
    putBig(bytes, f.offset, f.width, f.value);
}

std::vector<uint8_t> x11Header(const X11Fields& h) {
  std::vector<uint8_t> bytes(h.header_size > 100 ? h.header_size : 100, 0);
  putFields(bytes, {{0, 4, h.header_size},       {4, 4, h.file_version},  {8, 4, h.pixmap_format},
                    {12, 4, h.pixmap_depth},     {16, 4, h.pixmap_width}, {20, 4, h.pixmap_height},
                    {24, 4, h.xoffset},          {28, 4, h.byte_order},   {32, 4, h.bitmap_unit},
                    {36, 4, h.bitmap_bit_order}, {40, 4, h.bitmap_pad},   {44, 4, h.bits_per_pixel},
                    {48, 4, h.bytes_per_line},   {52, 4, h.visual_class}, {56, 4, h.red_mask},
                    {60, 4, h.green_mask},       {64, 4, h.blue_mask},    {68, 4, h.bits_per_rgb},
                    {72, 4, h.colormap_entries}, {76, 4, h.ncolors},      {80, 4, h.window_width},
                    {84, 4, h.window_height},    {88, 4, h.window_x},     {92, 4, h.window_y},
                    {96, 4, h.window_bdrwidth}});
  return bytes;
}

std::vector<uint8_t> x10Header(const X10Fields& h) {
  std::vector<uint8_t> bytes(h.header_size > 40 ? h.header_size : 40, 0);
  putFields(bytes, {{0, 4, h.header_size},
                    {4, 4, h.file_version},
                    {8, 4, uint32_t(h.display_type)},
                    {12, 4, uint32_t(h.display_planes)},
                    {16, 4, h.pixmap_format},
                    {20, 4, uint32_t(h.pixmap_width)},
                    {24, 4, uint32_t(h.pixmap_height)},
                    {28, 2, h.window_width},
                    {30, 2, h.window_height},
                    {32, 2, h.window_x},
                    {34, 2, h.window_y},
                    {36, 2, h.window_bdrwidth},
                    {38, 2, uint16_t(h.window_ncolors)}});
  return bytes;
}

std::vector<uint8_t> x11ColorBig(uint32_t pixel, uint16_t red, uint16_t green, uint16_t blue,
                                 uint8_t flags) {
  std::vector<uint8_t> bytes(12, 0);
  putFields(bytes, {{0, 4, pixel}, {4, 2, red}, {6, 2, green}, {8, 2, blue}, {10, 1, flags}});
  return bytes;
}

std::vector<uint8_t> x10ColorBig(uint16_t pixel, uint16_t red, uint16_t green, uint16_t blue) {
  std::vector<uint8_t> bytes(8, 0);
  putFields(bytes, {{0, 2, pixel}, {2, 2, red}, {4, 2, green}, {6, 2, blue}});
  return bytes;
}

void append(std::vector<uint8_t>& bytes, const std::vector<uint8_t>& more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
}

std::string hex(const std::vector<uint8_t>& bytes) {
  std::string text;
  char buffer[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(buffer, sizeof buffer, i ? " %02X" : "%02X", bytes[i]);
    text += buffer;
  }
  return text;
}

}  // namespace testdump
