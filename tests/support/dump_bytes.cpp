/*
 * Builds, reads back and edits image file headers as plain bytes. A single table of offsets and
 * widths per header version drives all three: building visits the fields and writes them with
 * putBig, reading visits the same fields and fills them from getBig, and editing reads, calls the
 * caller's function and writes back. Integers are therefore big-endian in these headers, whatever
 * their byte_order field says. The colormap helpers use the same writer with literal positions,
 * and hex turns bytes into text.
 */
#include "dump_bytes.h"

#include <cstdio>
#include <type_traits>

namespace testdump {

// Value 0x1234 at width 2 puts 0x12 at offset and 0x34 after it. Bits above the width are dropped,
// and a gap between the old end and offset is filled with zeros.
void putBig(std::vector<uint8_t>& bytes, uint32_t offset, uint32_t width, uint64_t value) {
  if (bytes.size() < offset + width)
    bytes.resize(offset + width);
  for (uint32_t i = 0; i < width; ++i)
    bytes[offset + i] = uint8_t(value >> (8 * (width - 1 - i)));
}

// The same growth and truncation as putBig, with the lowest byte first: 0x1234 at width 2 becomes
// 0x34, 0x12.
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

// A value cut off by the end keeps its leading bytes, with zeros shifted in for the rest: width 2
// at the last byte, 0x12, gives 0x1200.
uint64_t getBig(const std::vector<uint8_t>& bytes, uint32_t offset, uint32_t width) {
  uint64_t value = 0;
  for (uint32_t i = 0; i < width; ++i)
    value = value << 8 | (uint64_t(offset) + i < bytes.size() ? bytes[offset + i] : 0);
  return value;
}

namespace {

// Each field of a header with its offset and width, in file order: the one
// layout that building and editing share.
template <class Visit>
void eachField(X11Fields& h, Visit visit) {
  // The fields are passed as members of a non-const reference, so a visitor may take them by value
  // to write them out or by reference to fill them in.
  visit(0, 4, h.header_size);
  visit(4, 4, h.file_version);
  visit(8, 4, h.pixmap_format);
  visit(12, 4, h.pixmap_depth);
  visit(16, 4, h.pixmap_width);
  visit(20, 4, h.pixmap_height);
  visit(24, 4, h.xoffset);
  visit(28, 4, h.byte_order);
  visit(32, 4, h.bitmap_unit);
  visit(36, 4, h.bitmap_bit_order);
  visit(40, 4, h.bitmap_pad);
  visit(44, 4, h.bits_per_pixel);
  visit(48, 4, h.bytes_per_line);
  visit(52, 4, h.visual_class);
  visit(56, 4, h.red_mask);
  visit(60, 4, h.green_mask);
  visit(64, 4, h.blue_mask);
  visit(68, 4, h.bits_per_rgb);
  visit(72, 4, h.colormap_entries);
  visit(76, 4, h.ncolors);
  visit(80, 4, h.window_width);
  visit(84, 4, h.window_height);
  visit(88, 4, h.window_x);
  visit(92, 4, h.window_y);
  visit(96, 4, h.window_bdrwidth);
}

// Here widths are mixed: seven 4-byte fields end at 28, then six 2-byte fields end at 40. The
// signed members reach the visitor with their own type, which bitsOf and fieldsOf rely on.
template <class Visit>
void eachField(X10Fields& h, Visit visit) {
  visit(0, 4, h.header_size);
  visit(4, 4, h.file_version);
  visit(8, 4, h.display_type);
  visit(12, 4, h.display_planes);
  visit(16, 4, h.pixmap_format);
  visit(20, 4, h.pixmap_width);
  visit(24, 4, h.pixmap_height);
  visit(28, 2, h.window_width);
  visit(30, 2, h.window_height);
  visit(32, 2, h.window_x);
  visit(34, 2, h.window_y);
  visit(36, 2, h.window_bdrwidth);
  visit(38, 2, h.window_ncolors);
}

// A field's bits as the file holds them: a signed field in two's complement.
template <class Field>
uint64_t bitsOf(Field value) {
  // Going through the unsigned type of the same size stops sign extension: an int16_t of -1 gives
  // 0xFFFF, not 64 set bits.
  return uint64_t(std::make_unsigned_t<Field>(value));
}

// The fields are written in full even when header_size is smaller than the minimum, so a test can
// build a header that lies about its size: header_size 20 in an X11Fields still gives 100 bytes,
// with 20 stored at offset 0.
template <class Fields>
std::vector<uint8_t> header(Fields fields, uint32_t minimumSize) {
  std::vector<uint8_t> bytes(fields.header_size > minimumSize ? fields.header_size : minimumSize,
                             0);
  eachField(fields, [&](uint32_t offset, uint32_t width, auto field) {
    putBig(bytes, offset, width, bitsOf(field));
  });
  return bytes;
}

template <class Fields>
Fields fieldsOf(const std::vector<uint8_t>& file) {
  Fields fields;
  eachField(fields, [&](uint32_t offset, uint32_t width, auto& field) {
    using Field = std::remove_reference_t<decltype(field)>;
    // The reverse of bitsOf: 0xFFFF read for an int16_t field becomes -1 again.
    field = Field(std::make_unsigned_t<Field>(getBig(file, offset, width)));
  });
  return fields;
}

// Every field that fits is rewritten, not just the changed ones; untouched fields come back as the
// same bytes because reading and writing are exact inverses.
template <class Fields>
void editHeader(std::vector<uint8_t>& file, const std::function<void(Fields&)>& edit) {
  Fields fields = fieldsOf<Fields>(file);
  edit(fields);
  eachField(fields, [&](uint32_t offset, uint32_t width, auto field) {
    // Without this test putBig would lengthen a short file. In a file of 50 bytes the field at 48
    // crosses the end, so its two present bytes are read but stay as they were.
    if (offset + width <= file.size())
      putBig(file, offset, width, bitsOf(field));
  });
}

}  // namespace

std::vector<uint8_t> x11Header(const X11Fields& fields) {
  // The last field starts at 96 and is 4 bytes wide, hence 100.
  return header(fields, 100);
}

X11Fields x11Fields(const std::vector<uint8_t>& file) {
  return fieldsOf<X11Fields>(file);
}

void editX11Header(std::vector<uint8_t>& file, const std::function<void(X11Fields&)>& edit) {
  editHeader(file, edit);
}

std::vector<uint8_t> x10Header(const X10Fields& fields) {
  return header(fields, 40);
}

X10Fields x10Fields(const std::vector<uint8_t>& file) {
  return fieldsOf<X10Fields>(file);
}

void editX10Header(std::vector<uint8_t>& file, const std::function<void(X10Fields&)>& edit) {
  editHeader(file, edit);
}

std::vector<uint8_t> x11ColorBig(uint32_t pixel, uint16_t red, uint16_t green, uint16_t blue,
                                 uint8_t flags) {
  // Twelve bytes are allotted but the fields end at 11, so the last byte stays 0.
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
  // Room for a space, two digits and the terminating null. The first byte goes without the space,
  // so {0x0A, 0xFF} reads "0A FF".
  char buffer[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(buffer, sizeof buffer, i ? " %02X" : "%02X", bytes[i]);
    text += buffer;
  }
  return text;
}

}  // namespace testdump
