#include "module_refusals.h"

#include <cstdarg>
#include <cstdio>

// The module tests a header's fields in its own order and stops at the first
// it refuses; the same order here names the field its refusal is about.

namespace xwdpicture {

namespace {

constexpr uint64_t maxSigned32 = 0x7FFFFFFF;

struct Refusal {
  char* text;
  size_t bytes;
  __attribute__((format(printf, 2, 3))) bool say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, bytes, format, args);
    va_end(args);
    return true;
  }
};

unsigned long long wide(uint64_t value) {
  return static_cast<unsigned long long>(value);
}

// Version 7 fields are unsigned.
bool x11HeaderRefusal(const XwdPictureDescription& d, const RawHeader& raw, Refusal* r) {
  if (d.bytesPerLine < 1)
    return r->say("bytes_per_line 0: rows of no bytes");
  if (d.width < 1)
    return r->say("pixmap_width 0: rows of no pixels");
  if (d.height < 1)
    return r->say("pixmap_height 0: an image of no rows");
  if (raw.ncolors > XWD_PICTURE_MAX_COLORS)
    return r->say("ncolors %llu is more than a colormap holds (65536)", wide(raw.ncolors));
  if (d.depth <= 8 && raw.ncolors > 256)
    return r->say("ncolors %llu is above 256 (the most an 8-bit or shallower pixmap_depth has)",
                  wide(raw.ncolors));
  if (d.bitmapPad != 8 && d.bitmapPad != 16 && d.bitmapPad != 32)
    return r->say("bitmap_pad %u is not 8, 16 or 32", d.bitmapPad);
  if (raw.pixmapFormat > 2)
    return r->say("pixmap_format %u is not XYBitmap (0), XYPixmap (1) or ZPixmap (2)",
                  raw.pixmapFormat);
  if (d.height > maxSigned32)
    return r->say("pixmap_height %u is above 2147483647: rows reach the host as signed 32 bits",
                  d.height);
  if (raw.pixmapFormat != 1)
    return false;
  // The reader merges all planes of a row into one buffer of signed 32-bit length.
  if (d.depth < 1)
    return r->say("an XYPixmap of pixmap_depth 0 has no planes");
  if (d.depth > 255)
    return r->say("an XYPixmap of pixmap_depth %u has more than the 255 planes merged", d.depth);
  const uint64_t merged = planeRowBytes(d) * d.depth;
  if (merged > maxSigned32)
    return r->say(
        "an XYPixmap of pixmap_depth %u with plane rows of %llu bytes: merged rows of %llu bytes "
        "are above 2147483647",
        d.depth, wide(planeRowBytes(d)), wide(merged));
  return false;
}

// The reader turns the units of an MSBFirst XYBitmap row before delivering
// it, which it can do only for some units and pads. Its palettes refuse
// nothing here: the host kernel gives one for every bit count.
bool x11ReaderRefusal(const XwdPictureDescription& d, const RawHeader& raw, Refusal* r) {
  if (raw.pixmapFormat != 0 || d.byteOrder != 1 || d.bitmapUnit == 8)
    return false;
  const uint32_t unitBytes = d.bitmapUnit / 8;
  if (d.bytesPerLine != unitBytes && d.bitmapUnit != 16 && d.bitmapUnit != 32)
    return r->say(
        "bitmap_unit %u of an MSBFirst XYBitmap is not 8, 16 or 32 (bytes_per_line %u is not one "
        "unit)",
        d.bitmapUnit, d.bytesPerLine);
  const int64_t wider = int64_t(unitBytes) - int64_t(d.bitmapPad / 8);
  if (wider < 0 || wider > 3)
    return r->say(
        "bitmap_unit %u and bitmap_pad %u of an MSBFirst XYBitmap: the unit must be 0 to 3 bytes "
        "wider than the pad",
        d.bitmapUnit, d.bitmapPad);
  return false;
}

// Version 6 sizes and counts are signed; the description keeps their bits.
bool x10HeaderRefusal(const XwdPictureDescription& d, const RawHeader& raw, Refusal* r) {
  const int32_t planes = int32_t(d.depth), width = int32_t(d.width), height = int32_t(d.height);
  if (planes > 8)
    return r->say("display_planes %d is above 8", planes);
  if (width < 1)
    return r->say("pixmap_width %d: rows of no pixels", width);
  if (height < 1)
    return r->say("pixmap_height %d: an image of no rows", height);
  if (raw.ncolors > 256)
    return r->say("window_ncolors %lld is above 256 (the most 8 bits have)",
                  static_cast<long long>(raw.ncolors));
  if (raw.pixmapFormat > 1)
    return r->say("pixmap_format %u is neither XYFormat (0) nor ZFormat (1)", raw.pixmapFormat);
  if (planes < 1)
    return r->say("display_planes %d is below 1", planes);
  if (uint64_t(width) * uint64_t(planes) + 31 > 0xFFFFFFFF)
    return r->say(
        "pixmap_width %d x display_planes %d: a row longer than the reader's 32-bit row length",
        width, planes);
  return false;
}

// Without a colormap the palette comes from display_type, which has four kinds.
bool x10ReaderRefusal(const XwdPictureDescription& d, const RawHeader& raw, Refusal* r) {
  if (raw.ncolors <= 0 && (d.displayType < 0 || d.displayType > 3))
    return r->say("display_type %d without a colormap has no palette", d.displayType);
  return false;
}

bool headerRefusal(const XwdPictureDescription& d, const RawHeader& raw, Refusal* r) {
  return d.formatCode == formatX11Dump ? x11HeaderRefusal(d, raw, r) : x10HeaderRefusal(d, raw, r);
}

}  // namespace

uint64_t planeRowBytes(const XwdPictureDescription& d) {
  if (d.formatCode == formatX11Dump && uint64_t(d.bytesPerLine) * 8 >= d.width)
    return d.bytesPerLine;
  return (uint64_t(d.width) + 31) / 32 * 4;
}

bool moduleRefusesHeader(const XwdPictureDescription& d, const RawHeader& raw) {
  char text[XWD_PICTURE_PROBLEM_BYTES];
  Refusal r{text, sizeof text};
  return headerRefusal(d, raw, &r);
}

Status sayModuleRefusal(XwdPictureDescription* d, const RawHeader& raw, bool* refused) {
  Refusal r{d->problem, sizeof d->problem};
  *refused = headerRefusal(*d, raw, &r) ||
             (d->formatCode == formatX11Dump ? x11ReaderRefusal(*d, raw, &r)
                                             : x10ReaderRefusal(*d, raw, &r));
  if (*refused)
    d->problemStatus = statusBadFormat;
  return statusOk;
}

}  // namespace xwdpicture
