// The on-disk XWD records, held in memory as native little-endian integers with
// the fields in file order; the swap routines convert between that and the
// big-endian file order in place. Beside them, where a file's image data and
// plane rows lie.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xwdfilter/status.h"

namespace xwd {

// Version 7 (X11) header: 25 unsigned 32-bit fields, 100 bytes.
struct X11DumpHeader {
  uint32_t header_size;       // 0: whole header; the colormap starts here
  uint32_t file_version;      // 4: 7
  uint32_t pixmap_format;     // 8: 0 XYBitmap, 1 XYPixmap, 2 ZPixmap
  uint32_t pixmap_depth;      // 12
  uint32_t pixmap_width;      // 16
  uint32_t pixmap_height;     // 20
  uint32_t xoffset;           // 24: not read
  uint32_t byte_order;        // 28: 0 LSBFirst, 1 MSBFirst
  uint32_t bitmap_unit;       // 32: 8, 16 or 32
  uint32_t bitmap_bit_order;  // 36: 0 LSBFirst, 1 MSBFirst
  uint32_t bitmap_pad;        // 40: 8, 16 or 32
  uint32_t bits_per_pixel;    // 44
  uint32_t bytes_per_line;    // 48
  uint32_t visual_class;      // 52: 0 StaticGray .. 5 DirectColor
  uint32_t red_mask;          // 56
  uint32_t green_mask;        // 60
  uint32_t blue_mask;         // 64
  uint32_t bits_per_rgb;      // 68
  uint32_t colormap_entries;  // 72: nothing is located by it
  uint32_t ncolors;           // 76: X11ColorEntry records after the header
  uint32_t window_width;      // 80
  uint32_t window_height;     // 84
  uint32_t window_x;          // 88
  uint32_t window_y;          // 92
  uint32_t window_bdrwidth;   // 96
};

// Version 6 (X10) header: seven 32-bit then six 16-bit fields, 40 bytes.
struct X10DumpHeader {
  uint32_t header_size;      // 0
  uint32_t file_version;     // 4: 6
  int32_t display_type;      // 8: palette kind without colormap
  int32_t display_planes;    // 12: bits per pixel
  uint32_t pixmap_format;    // 16: 0 XYFormat, 1 ZFormat
  int32_t pixmap_width;      // 20
  int32_t pixmap_height;     // 24
  uint16_t window_width;     // 28
  uint16_t window_height;    // 30
  uint16_t window_x;         // 32
  uint16_t window_y;         // 34
  uint16_t window_bdrwidth;  // 36
  int16_t window_ncolors;    // 38: signed count of X10ColorEntry records
};

// Version 7 colormap entry, 12 bytes.
struct X11ColorEntry {
  uint32_t pixel;  // 0: not read
  uint16_t red;    // 4: the high byte is the 8-bit value
  uint16_t green;  // 6
  uint16_t blue;   // 8
  uint8_t flags;   // 10: DoRed | DoGreen | DoBlue, 7 when written
  uint8_t pad;     // 11
};

// Version 6 colormap entry, 8 bytes.
struct X10ColorEntry {
  uint16_t pixel;  // 0: not read
  uint16_t red;    // 2
  uint16_t green;  // 4
  uint16_t blue;   // 6
};

static_assert(sizeof(X11DumpHeader) == 100);
static_assert(sizeof(X10DumpHeader) == 40);
static_assert(offsetof(X10DumpHeader, window_width) == 28);
static_assert(offsetof(X10DumpHeader, window_ncolors) == 38);
static_assert(sizeof(X11ColorEntry) == 12);
static_assert(offsetof(X11ColorEntry, flags) == 10);
static_assert(sizeof(X10ColorEntry) == 8);

inline constexpr uint32_t x11HeaderBytes = 100;
inline constexpr uint32_t x10HeaderBytes = 40;
inline constexpr uint32_t x11ColorEntryBytes = 12;
inline constexpr uint32_t x10ColorEntryBytes = 8;

// Conversions between file order and memory order, in place. Each works on a
// scratch copy from hkAlloc; without one the record is left as it was and the
// result is statusNoMemory.
Status swapX11Header(X11DumpHeader* header);
Status swapX10Header(X10DumpHeader* header);
Status swapX11ColorEntry(X11ColorEntry* entry);
// Version 6 entries: each of the four 16-bit fields exchanged.
Status swapX10ColorEntry(X10ColorEntry* entry);

// The first image byte: header_size + 12 x ncolors, in 64 bits.
Status x11DataOffset(const X11DumpHeader* header, uint64_t* offset);
// header_size + 8 x window_ncolors; a negative count adds nothing, so the data
// never starts before the end of the header.
Status x10DataOffset(const X10DumpHeader* header, uint64_t* offset);
// One row of one bit plane: (width + 31) / 32 x 4 bytes, in 64 bits;
// statusBadFormat for a width that cannot be padded.
Status planeRowLength(uint64_t pixmapWidth, uint64_t* length);
// One row of one plane of a version 7 XYPixmap: bytes_per_line, which X pads
// to bitmap_pad and which need not be 32 bits (xwd writes 13 bytes for 100
// pixels under bitmap_pad 8). A bytes_per_line too short for the row's bits
// says nothing of the planes: then the row is padded to 32 bits.
Status x11PlaneRowLength(const X11DumpHeader* header, uint64_t* length);

}  // namespace xwd
