// The X Window System's reading of a described file: which fields contradict
// each other, where each pixel lies in a delivered row, and how the three
// channels of a true-colour pixel are split.
#pragma once

#include <cstdint>
#include <vector>

#include "module_refusals.h"
#include "xwdpicture/pixel_description.h"

namespace xwdpicture {

// One channel of a TrueColor or DirectColor pixel: its field is
// (pixel & mask) >> shift, of `bits` bits (1 to 16).
struct Channel {
  uint32_t mask = 0;
  uint32_t shift = 0;
  uint32_t bits = 0;
};

// Red, green and blue: the header's masks, or, where all three are 0, the
// split X servers use (blue and red depth / 3 bits, green the rest, red at the
// top; 8-8-8 in the low 24 bits at depth 32). statusBadFormat for masks the
// rules refuse.
Status pixelChannels(const XwdPictureDescription& d, Channel channels[3]);

// Fills dataSize, deliveredRowBytes, notes, problem and problemStatus from the
// fields read and the raw ones the description keeps only derived.
Status completeDescription(XwdPictureDescription* d, const RawHeader& raw);

// Where the delivered rows keep their 1-bit data, in groups of 8 pixels: group
// g of a row in X's order (leftmost pixel first, 8 pixels a byte or, in an
// XYPixmap, 8 pixels of every plane) is delivered group map[g]. Empty when the
// groups are delivered in order. Only for 1-bit layouts (XYBitmap, XYPixmap,
// ZPixmap of 1 bit a pixel); statusBadFormat when a group lies beyond the row.
Status bitGroupMap(const XwdPictureDescription& d, std::vector<uint32_t>* map);

// A field of `bits` bits (1 to 32) spread evenly over 0 to 255, rounded.
inline uint8_t widenLevel(uint32_t value, uint32_t bits) {
  const uint64_t top = (uint64_t{1} << bits) - 1;
  return uint8_t((uint64_t(value) * 255 + top / 2) / top);
}

// A 16-bit colormap component as 8 bits: its high byte.
inline uint8_t colormapLevel(uint16_t value) {
  return uint8_t(value >> 8);
}

}  // namespace xwdpicture
