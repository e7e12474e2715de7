#include "pixel_rules.h"

#include <cstdarg>
#include <cstdio>
#include <new>

#include "module_refusals.h"

namespace xwdpicture {

namespace {

constexpr const char* classNames[] = {"StaticGray",  "GrayScale", "StaticColor",
                                      "PseudoColor", "TrueColor", "DirectColor"};
constexpr const char* maskNames[] = {"red_mask", "green_mask", "blue_mask"};

bool version7(const XwdPictureDescription& d) {
  return d.formatCode == formatX11Dump;
}

bool trueColourClass(const XwdPictureDescription& d) {
  return version7(d) &&
         (d.visualClass == xwdPictureTrueColor || d.visualClass == xwdPictureDirectColor);
}

// a x b x c, or false when it passes 2^63 - 1 (no file holds that much).
bool product(uint64_t a, uint64_t b, uint64_t c, uint64_t* out) {
  uint64_t ab = 0;
  if (__builtin_mul_overflow(a, b, &ab) || __builtin_mul_overflow(ab, c, out))
    return false;
  return *out <= uint64_t(INT64_MAX);
}

struct Problem {
  XwdPictureDescription* d;
  bool found = false;  // the module's refusal, said first, or the first contradiction
  __attribute__((format(printf, 2, 3))) void say(const char* format, ...) {
    if (found)
      return;  // the first contradiction is the one reported
    found = true;
    d->problemStatus = xwdPictureStatusInconsistentHeader;
    va_list args;
    va_start(args, format);
    std::vsnprintf(d->problem, sizeof d->problem, format, args);
    va_end(args);
  }
};

bool contiguous(uint32_t mask) {
  const uint32_t low = mask >> __builtin_ctz(mask);
  return (low & (low + 1)) == 0;
}

// Where byte and bit order differ, 1-bit data is found unit by unit, so the
// units holding the row's pixels must lie within it: what bitGroupMap needs,
// worked out without building its map of (width + 7) / 8 entries.
bool unitsFitRow(const XwdPictureDescription& d) {
  const uint64_t unitBytes = d.bitmapUnit / 8;
  if (d.byteOrder == d.bitmapBitOrder || (unitBytes != 2 && unitBytes != 4))
    return true;
  const uint64_t length = d.layout == xwdPictureLayoutXYPixmap ? planeRowBytes(d) : d.bytesPerLine;
  const uint64_t groups = (uint64_t(d.width) + 7) / 8;
  return (groups + unitBytes - 1) / unitBytes * unitBytes <= length;
}

void checkX11Layout(const XwdPictureDescription& d, Problem* p) {
  const uint32_t bpp = d.bitsPerPixel, depth = d.depth;
  if (d.layout == xwdPictureLayoutZPixmap) {
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
      p->say("bits_per_pixel %u is not a size X stores ZPixmap pixels in (1, 4, 8, 16, 24 or 32)",
             bpp);
    else if (depth < 1 || depth > bpp)
      p->say("pixmap_depth %u does not fit in bits_per_pixel %u", depth, bpp);
    else if (uint64_t(d.bytesPerLine) * 8 < uint64_t(d.width) * bpp)
      p->say("bytes_per_line %u cannot hold %u pixels of %u bits", d.bytesPerLine, d.width, bpp);
  } else if (d.layout == xwdPictureLayoutXYBitmap) {
    if (depth != 1)
      p->say("an XYBitmap of pixmap_depth %u: a bitmap has 1 bit a pixel", depth);
    else if (uint64_t(d.bytesPerLine) * 8 < d.width)
      p->say("bytes_per_line %u cannot hold %u pixels of 1 bit", d.bytesPerLine, d.width);
  } else if (d.layout == xwdPictureLayoutXYPixmap) {
    if (depth < 1 || depth > 32)
      p->say("an XYPixmap of pixmap_depth %u: pixels of 1 to 32 bits are shown", depth);
    else if (uint64_t(d.bytesPerLine) * 8 < d.width)
      p->say("bytes_per_line %u cannot hold an XYPixmap plane row of %u pixels", d.bytesPerLine,
             d.width);
  }  // another pixmap_format is the module's refusal
}

// Run on what the module takes: sizes, counts and formats it refuses are
// its refusals (module_refusals.cpp), not said again here.
void checkX11Pixels(const XwdPictureDescription& d, Problem* p) {
  if (d.visualClass > xwdPictureDirectColor)
    p->say("visual_class %u is not one X has (0 to 5)", d.visualClass);
  if (d.byteOrder > 1)
    p->say("byte_order %u is neither LSBFirst (0) nor MSBFirst (1)", d.byteOrder);
  if (d.bitmapBitOrder > 1)
    p->say("bitmap_bit_order %u is neither LSBFirst (0) nor MSBFirst (1)", d.bitmapBitOrder);
  checkX11Layout(d, p);
  if (p->found)
    return;
  const bool bitData = d.layout != xwdPictureLayoutZPixmap || d.bitsPerPixel == 1;
  if (bitData && d.byteOrder != d.bitmapBitOrder && d.bitmapUnit != 8 && d.bitmapUnit != 16 &&
      d.bitmapUnit != 32)
    p->say("bitmap_unit %u is not 8, 16 or 32, where byte_order and bitmap_bit_order differ",
           d.bitmapUnit);
  else if (bitData && !unitsFitRow(d))
    p->say(
        "bytes_per_line %u does not hold the whole %u-bit units of %u pixels, where byte_order "
        "and bitmap_bit_order differ",
        d.bytesPerLine, d.bitmapUnit, d.width);
  if (d.visualClass <= xwdPicturePseudoColor && d.colorCount > 0 && d.depth > 16)
    p->say(
        "a %s colormap (ncolors %u) for pixmap_depth %u: colormaps are looked up for up to 16 "
        "bits",
        classNames[d.visualClass], d.colorCount, d.depth);
  if (trueColourClass(d)) {
    Channel channels[3];
    pixelChannels(d, channels);  // the problem, if any, is said here
  }
}

// The masks' own contradictions, said through p when given.
Status checkMasks(const XwdPictureDescription& d, const uint32_t masks[3], Problem* p) {
  for (int c = 0; c < 3; ++c) {
    const uint32_t m = masks[c];
    if (m == 0) {
      if (p)
        p->say("%s is 0 beside masks that are not", maskNames[c]);
      return statusBadFormat;
    }
    const int bits = __builtin_popcount(m);
    if (!contiguous(m) || bits > 16 || (d.depth < 32 && (m >> d.depth) != 0)) {
      if (p) {
        if (!contiguous(m))
          p->say("%s 0x%x is not one run of bits", maskNames[c], m);
        else if (bits > 16)
          p->say("%s 0x%x is wider than 16 bits", maskNames[c], m);
        else
          p->say("%s 0x%x reaches above pixmap_depth %u", maskNames[c], m, d.depth);
      }
      return statusBadFormat;
    }
  }
  if ((masks[0] & masks[1]) | (masks[0] & masks[2]) | (masks[1] & masks[2])) {
    if (p)
      p->say("red_mask 0x%x, green_mask 0x%x and blue_mask 0x%x overlap", masks[0], masks[1],
             masks[2]);
    return statusBadFormat;
  }
  return statusOk;
}

}  // namespace

Status pixelChannels(const XwdPictureDescription& d, Channel channels[3]) {
  uint32_t masks[3] = {d.redMask, d.greenMask, d.blueMask};
  if ((masks[0] | masks[1] | masks[2]) == 0) {
    if (d.depth < 3 || d.depth > 32)
      return statusBadFormat;
    if (d.depth == 32) {
      masks[0] = 0xFF0000;
      masks[1] = 0xFF00;
      masks[2] = 0xFF;
    } else {
      const uint32_t blue = d.depth / 3, green = d.depth - 2 * blue;
      masks[2] = (1u << blue) - 1;
      masks[1] = ((1u << green) - 1) << blue;
      masks[0] = ((1u << blue) - 1) << (blue + green);
    }
  }
  Status status = checkMasks(d, masks, nullptr);
  if (status != statusOk)
    return status;
  for (int c = 0; c < 3; ++c) {
    channels[c].mask = masks[c];
    channels[c].shift = uint32_t(__builtin_ctz(masks[c]));
    channels[c].bits = uint32_t(__builtin_popcount(masks[c]));
  }
  return statusOk;
}

Status bitGroupMap(const XwdPictureDescription& d, std::vector<uint32_t>* map) {
  map->clear();
  const bool planes = d.layout == xwdPictureLayoutXYPixmap;
  const uint64_t length = planes ? planeRowBytes(d) : d.bytesPerLine;
  const uint64_t unitBytes = d.bitmapUnit / 8;
  // X keeps 1-bit data in units of bitmap_unit bits stored in byte_order, the
  // pixels of a unit in bitmap_bit_order; where the two orders differ, a
  // unit's bytes lie the other way round from a row read byte by byte.
  const bool turnedUnits = d.byteOrder != d.bitmapBitOrder && (unitBytes == 2 || unitBytes == 4);
  // The reader itself turns the units of an MSBFirst XYBitmap, all but the
  // one that ends the row, and exchanges two bytes near the end for some
  // pads; these are undone here. Units it cannot turn make it refuse the file.
  const bool readerTurnsUnits = (unitBytes == 2 || unitBytes == 4) && length != unitBytes;
  const bool turnedByReader = d.layout == xwdPictureLayoutXYBitmap && d.byteOrder == 1 &&
                              d.bitmapUnit != 8 && (readerTurnsUnits || length == unitBytes);
  if (!turnedUnits && !turnedByReader)
    return statusOk;
  const int64_t endShift = int64_t(unitBytes) - int64_t(d.bitmapPad / 8);
  auto readerPlace = [&](uint64_t stored) {
    uint64_t place = stored;
    if (readerTurnsUnits) {
      const uint64_t start = stored / unitBytes * unitBytes;
      if (start + unitBytes < length)
        place = start + unitBytes - 1 - (stored - start);
    }
    if (length >= 4 && (endShift == 2 || endShift == 3)) {
      const uint64_t a = length - 4, b = length - 5 + uint64_t(endShift);
      place = place == a ? b : place == b ? a : place;
    }
    return place;
  };
  const uint64_t groups = (uint64_t(d.width) + 7) / 8;
  try {
    map->resize(size_t(groups));
  } catch (const std::bad_alloc&) {
    return statusNoMemory;
  }
  bool inOrder = true;
  for (uint64_t g = 0; g < groups; ++g) {
    uint64_t stored = g;
    if (turnedUnits) {
      const uint64_t start = g / unitBytes * unitBytes;
      stored = start + unitBytes - 1 - (g - start);
    }
    if (stored >= length) {
      map->clear();
      return statusBadFormat;
    }
    const uint64_t place = turnedByReader ? readerPlace(stored) : stored;
    (*map)[size_t(g)] = uint32_t(place);
    inOrder = inOrder && place == g;
  }
  if (inOrder)
    map->clear();
  return statusOk;
}

Status completeDescription(XwdPictureDescription* d, const RawHeader& raw) {
  // The module refuses before the reader's rules matter; its refusal is the
  // problem then, and X's rules are not asked.
  bool refused = false;
  Status status = sayModuleRefusal(d, raw, &refused);
  if (status != statusOk)
    return status;
  Problem p{d, refused};
  uint64_t size = 0;
  if (version7(*d)) {
    const bool planes = d->layout == xwdPictureLayoutXYPixmap;
    if (!product(d->bytesPerLine, d->height, planes ? d->depth : 1, &size))
      p.say("bytes_per_line %u x pixmap_height %u%s: the image data would be over 2^63 bytes",
            d->bytesPerLine, d->height, planes ? " x pixmap_depth" : "");
    d->dataSize = size;
    if (!product(planes ? planeRowBytes(*d) : d->bytesPerLine, planes ? d->depth : 1, 1, &size))
      size = UINT64_MAX;
    d->deliveredRowBytes = size;
    if ((d->visualClass == xwdPictureStaticColor || d->visualClass == xwdPicturePseudoColor) &&
        d->colorCount == 0)
      d->notes |= xwdPictureNoteColoursWithoutColormap;
    if (trueColourClass(*d) && (d->redMask | d->greenMask | d->blueMask) == 0)
      d->notes |= xwdPictureNoteNoMasks;
    if (!p.found)
      checkX11Pixels(*d, &p);
    if (trueColourClass(*d) && !p.found) {
      uint32_t masks[3] = {d->redMask, d->greenMask, d->blueMask};
      if ((masks[0] | masks[1] | masks[2]) != 0)
        checkMasks(*d, masks, &p);
      else if (d->depth < 3)
        p.say("a %s pixel of pixmap_depth %u without masks has no room for three channels",
              classNames[d->visualClass], d->depth);
    }
  } else {
    // The reader's row length; the module refuses a sum beyond 32 bits.
    const uint64_t row = (uint64_t(d->width) * d->depth + 31) / 32 * 4;
    d->deliveredRowBytes = row;
    d->bytesPerLine = row <= UINT32_MAX ? uint32_t(row) : UINT32_MAX;
    const bool planes = d->layout == xwdPictureLayoutXYPixmap;
    if (!product(planes ? planeRowBytes(*d) : row, d->height, planes ? d->depth : 1, &size))
      size = UINT64_MAX;
    d->dataSize = size;
    // X's rules for version 6 pixels are the module's own: nothing more to say.
  }
  return statusOk;
}

}  // namespace xwdpicture
