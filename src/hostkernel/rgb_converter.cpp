#include <cstring>
#include <new>
#include <vector>

#include "pixel_rules.h"
#include "xwdhost/pixel_description.h"

// A converter is built once per image: the pixel's place in a row, and its
// colour as a table or as three channel tables, so that a row costs a load
// and one to three lookups a pixel.
struct XwdHostRgbConverter {
  enum class Source { bits, bytes8, little16, big16, little24, big24, little32, big32 };
  enum class Colours { table, channels, wideGrey };
  Source source = Source::bits;
  Colours colours = Colours::table;
  uint32_t width = 0;
  uint32_t pixelBits = 0;  // bits a pixel takes in a delivered row
  uint32_t depth = 0;
  uint32_t valueMask = 0;  // the low depth bits
  uint64_t rowBytes = 0;
  std::vector<uint32_t> groupMap;  // see bitGroupMap; empty when in order
  // 0x00RRGGBB, and bit 24 for a value no colormap entry describes.
  std::vector<uint32_t> table;
  xwdhost::Channel channels[3];
  // Each channel's field to its 8-bit level, bit 8 for an undescribed level.
  std::vector<uint16_t> levels[3];
  bool directBytes = false;  // 8-bit channels at whole bytes of the pixel, as they are
  uint32_t channelByte[3] = {};
};

namespace xwdhost {

namespace {

using Converter = XwdHostRgbConverter;

constexpr uint32_t undescribedColour = uint32_t{1} << 24;
constexpr uint16_t undescribedLevel = 0x100;

uint32_t packed(uint8_t red, uint8_t green, uint8_t blue) {
  return uint32_t(red) << 16 | uint32_t(green) << 8 | blue;
}

uint32_t grey(uint8_t level) {
  return packed(level, level, level);
}

Converter::Source sourceOf(const XwdHostPixelDescription& d) {
  using Source = Converter::Source;
  if (d.formatCode != formatX11Dump || d.layout != xwdHostLayoutZPixmap)
    return Source::bits;
  const bool little = d.byteOrder == 0;
  switch (d.bitsPerPixel) {
    case 8:
      return Source::bytes8;
    case 16:
      return little ? Source::little16 : Source::big16;
    case 24:
      return little ? Source::little24 : Source::big24;
    case 32:
      return little ? Source::little32 : Source::big32;
    default:
      return Source::bits;  // 1 and 4 bits, as the reader hands them on
  }
}

// Version 6: what the module gave the bitmap, grey levels when nothing.
void paletteTable(const Converter& c, const XwdHostPaletteCopy* palette,
                  std::vector<uint32_t>* table) {
  const uint32_t values = uint32_t{1} << c.depth;
  if (palette != nullptr && palette->hasPalette && palette->colorCount > 0) {
    table->assign(values, undescribedColour);
    const uint32_t count =
        uint32_t(palette->colorCount) < values ? uint32_t(palette->colorCount) : values;
    for (uint32_t v = 0; v < count && v < 256; ++v) {
      const ColorQuad& q = palette->colors[v];
      (*table)[v] = packed(q.red, q.green, q.blue);
    }
  } else {
    for (uint32_t v = 0; v < values; ++v)
      (*table)[v] = grey(widenLevel(v, c.depth));
  }
}

// A colormap's pixel fields say which pixel each entry describes when they
// are distinct and all within the depth; else (as in files whose entry k
// carries pixel k + 1) entry k describes pixel k.
bool pixelFieldsName(const XwdHostPixelDescription& d, uint32_t values) {
  std::vector<bool> seen(values, false);
  for (uint32_t k = 0; k < d.colorCount; ++k) {
    const uint32_t pixel = d.colors[k].pixel;
    if (pixel >= values || seen[pixel])
      return false;
    seen[pixel] = true;
  }
  return true;
}

void colormapTable(const XwdHostPixelDescription& d, uint32_t depth, std::vector<uint32_t>* table) {
  const uint32_t values = uint32_t{1} << depth;
  if (d.colorCount == 0) {
    if (depth == 1) {
      // As X shows a bitmap: 1 is the foreground, black.
      (*table)[0] = grey(255);
      (*table)[1] = grey(0);
    } else {
      for (uint32_t v = 0; v < values; ++v)
        (*table)[v] = grey(widenLevel(v, depth));
    }
    return;
  }
  table->assign(values, undescribedColour);
  const bool byField = pixelFieldsName(d, values);
  for (uint32_t k = 0; k < d.colorCount; ++k) {
    const XwdHostColorEntry& e = d.colors[k];
    const uint32_t pixel = byField ? e.pixel : k;
    if (pixel < values && ((*table)[pixel] & undescribedColour))
      (*table)[pixel] = packed(colormapLevel(e.red), colormapLevel(e.green), colormapLevel(e.blue));
  }
}

uint16_t component(const XwdHostColorEntry& e, int channel) {
  return channel == 0 ? e.red : channel == 1 ? e.green : e.blue;
}

// DirectColor looks each field up in the colormap for its channel alone: the
// first entry whose pixel holds that field value; where the pixel fields
// leave a level out and the colormap has an entry for every level, entry l
// gives level l. TrueColor, and DirectColor without colormap, are linear.
void channelLevels(const XwdHostPixelDescription& d, const Channel& channel, int which,
                   std::vector<uint16_t>* levels) {
  const uint32_t count = uint32_t{1} << channel.bits;
  levels->resize(count);
  if (d.visualClass == xwdHostTrueColor || d.colorCount == 0) {
    for (uint32_t v = 0; v < count; ++v)
      (*levels)[v] = widenLevel(v, channel.bits);
    return;
  }
  levels->assign(count, undescribedLevel);
  uint32_t described = 0;
  for (uint32_t k = 0; k < d.colorCount && described < count; ++k) {
    const uint32_t field = (d.colors[k].pixel & channel.mask) >> channel.shift;
    if ((*levels)[field] & undescribedLevel) {
      (*levels)[field] = colormapLevel(component(d.colors[k], which));
      ++described;
    }
  }
  if (described < count && d.colorCount >= count) {
    for (uint32_t v = 0; v < count; ++v)
      (*levels)[v] = colormapLevel(component(d.colors[v], which));
  }
}

// 8-bit channels that are whole bytes of a pixel, read as they are linear:
// the byte of each within the stored pixel.
void findDirectBytes(const XwdHostPixelDescription& d, Converter* c) {
  const uint32_t bytes =
      c->source == Converter::Source::little24 || c->source == Converter::Source::big24   ? 3
      : c->source == Converter::Source::little32 || c->source == Converter::Source::big32 ? 4
                                                                                          : 0;
  if (bytes == 0 || c->colours != Converter::Colours::channels)
    return;
  if (d.visualClass != xwdHostTrueColor && d.colorCount != 0)
    return;
  for (int k = 0; k < 3; ++k) {
    if (c->channels[k].bits != 8 || c->channels[k].shift % 8 != 0)
      return;
    const uint32_t index = c->channels[k].shift / 8;
    c->channelByte[k] = d.byteOrder == 0 ? index : bytes - 1 - index;
  }
  c->directBytes = true;
}

Status build(const XwdHostPixelDescription& d, const XwdHostPaletteCopy* palette, Converter* c) {
  c->width = d.width;
  c->depth = d.depth;
  c->rowBytes = d.deliveredRowBytes;
  c->valueMask = d.depth >= 32 ? 0xFFFFFFFFu : (uint32_t{1} << d.depth) - 1;
  c->source = sourceOf(d);
  const bool version7 = d.formatCode == formatX11Dump;
  const bool zPixmap = version7 && d.layout == xwdHostLayoutZPixmap;
  c->pixelBits = zPixmap ? d.bitsPerPixel : d.layout == xwdHostLayoutXYBitmap ? 1 : d.depth;
  if (version7 && (d.layout != xwdHostLayoutZPixmap || d.bitsPerPixel == 1)) {
    Status status = bitGroupMap(d, &c->groupMap);
    if (status != statusOk)
      return status;
  }
  if (!version7) {
    c->table.resize(size_t{1} << d.depth);
    paletteTable(*c, palette, &c->table);
  } else if (d.visualClass == xwdHostTrueColor || d.visualClass == xwdHostDirectColor) {
    c->colours = Converter::Colours::channels;
    Status status = pixelChannels(d, c->channels);
    if (status != statusOk)
      return status;
    for (int k = 0; k < 3; ++k)
      channelLevels(d, c->channels[k], k, &c->levels[k]);
    findDirectBytes(d, c);
  } else if (d.depth > 16) {
    c->colours = Converter::Colours::wideGrey;  // only without colormap
  } else {
    c->table.resize(size_t{1} << d.depth);
    colormapTable(d, d.depth, &c->table);
  }
  return statusOk;
}

// value of `bits` bits (1 to 32) at bit `position`, most significant first.
inline uint32_t bitsAt(const uint8_t* row, uint64_t position, uint32_t bits) {
  const uint8_t* p = row + (position >> 3);
  const uint32_t skip = uint32_t(position & 7);
  const uint32_t bytes = (skip + bits + 7) >> 3;
  uint64_t window = 0;
  for (uint32_t k = 0; k < bytes; ++k)
    window = window << 8 | p[k];
  const uint64_t mask = (uint64_t{1} << bits) - 1;
  return uint32_t(window >> (bytes * 8 - skip - bits) & mask);
}

template <typename Value>
inline void eachValue(const Converter& c, const uint8_t* row, Value value) {
  using Source = Converter::Source;
  const uint32_t w = c.width;
  switch (c.source) {
    case Source::bytes8:
      for (uint32_t x = 0; x < w; ++x)
        value(x, uint32_t(row[x]));
      break;
    case Source::little16:
      for (uint32_t x = 0; x < w; ++x, row += 2)
        value(x, uint32_t(row[0] | row[1] << 8));
      break;
    case Source::big16:
      for (uint32_t x = 0; x < w; ++x, row += 2)
        value(x, uint32_t(row[0] << 8 | row[1]));
      break;
    case Source::little24:
      for (uint32_t x = 0; x < w; ++x, row += 3)
        value(x, uint32_t(row[0] | row[1] << 8 | row[2] << 16));
      break;
    case Source::big24:
      for (uint32_t x = 0; x < w; ++x, row += 3)
        value(x, uint32_t(row[0] << 16 | row[1] << 8 | row[2]));
      break;
    case Source::little32:
      for (uint32_t x = 0; x < w; ++x, row += 4)
        value(x, uint32_t(row[0]) | uint32_t(row[1]) << 8 | uint32_t(row[2]) << 16 |
                     uint32_t(row[3]) << 24);
      break;
    case Source::big32:
      for (uint32_t x = 0; x < w; ++x, row += 4)
        value(x, uint32_t(row[0]) << 24 | uint32_t(row[1]) << 16 | uint32_t(row[2]) << 8 |
                     uint32_t(row[3]));
      break;
    case Source::bits:
      if (!c.groupMap.empty()) {
        for (uint32_t x = 0; x < w; ++x) {
          const uint64_t place = uint64_t(c.groupMap[x >> 3]) * 8 + (x & 7);
          value(x, bitsAt(row, place * c.pixelBits, c.pixelBits));
        }
      } else if (c.pixelBits == 1) {
        for (uint32_t x = 0; x < w; ++x)
          value(x, uint32_t(row[x >> 3] >> (7 - (x & 7)) & 1));
      } else if (c.pixelBits == 4) {
        for (uint32_t x = 0; x < w; ++x)
          value(x, uint32_t(row[x >> 1] >> ((x & 1) ? 0 : 4) & 15));
      } else {
        for (uint32_t x = 0; x < w; ++x)
          value(x, bitsAt(row, uint64_t(x) * c.pixelBits, c.pixelBits));
      }
      break;
  }
}

void put(uint8_t* out, uint32_t colour) {
  out[0] = uint8_t(colour >> 16);
  out[1] = uint8_t(colour >> 8);
  out[2] = uint8_t(colour);
}

// Whole-byte channels need no lookup: each output byte is a byte of the pixel.
void copyDirectBytes(const Converter& c, const uint8_t* row, uint8_t* rgb) {
  const uint32_t step =
      c.source == Converter::Source::little24 || c.source == Converter::Source::big24 ? 3 : 4;
  const uint32_t r = c.channelByte[0], g = c.channelByte[1], b = c.channelByte[2];
  for (uint32_t x = 0; x < c.width; ++x, row += step, rgb += 3) {
    rgb[0] = row[r];
    rgb[1] = row[g];
    rgb[2] = row[b];
  }
}

uint64_t convertRow(const Converter& c, const uint8_t* row, uint8_t* rgb) {
  uint64_t undescribed = 0;
  const uint32_t mask = c.valueMask;
  switch (c.colours) {
    case Converter::Colours::table: {
      const uint32_t* table = c.table.data();
      eachValue(c, row, [&](uint32_t x, uint32_t v) {
        const uint32_t colour = table[v & mask];
        undescribed += colour >> 24;
        put(rgb + size_t(x) * 3, colour);
      });
      break;
    }
    case Converter::Colours::channels: {
      if (c.directBytes) {
        copyDirectBytes(c, row, rgb);
        break;
      }
      const Channel r = c.channels[0], g = c.channels[1], b = c.channels[2];
      const uint16_t *lr = c.levels[0].data(), *lg = c.levels[1].data(), *lb = c.levels[2].data();
      eachValue(c, row, [&](uint32_t x, uint32_t v) {
        const uint16_t red = lr[(v & r.mask) >> r.shift];
        const uint16_t green = lg[(v & g.mask) >> g.shift];
        const uint16_t blue = lb[(v & b.mask) >> b.shift];
        undescribed += ((red | green | blue) >> 8) & 1;
        uint8_t* out = rgb + size_t(x) * 3;
        out[0] = uint8_t(red);
        out[1] = uint8_t(green);
        out[2] = uint8_t(blue);
      });
      break;
    }
    case Converter::Colours::wideGrey:
      eachValue(c, row, [&](uint32_t x, uint32_t v) {
        const uint8_t level = widenLevel(v & mask, c.depth);
        uint8_t* out = rgb + size_t(x) * 3;
        out[0] = out[1] = out[2] = level;
      });
      break;
  }
  return undescribed;
}

}  // namespace

}  // namespace xwdhost

extern "C" Status xwdHostRgbConverterCreate(const XwdHostPixelDescription* description,
                                            const XwdHostPaletteCopy* palette,
                                            XwdHostRgbConverter** converter) {
  if (converter == nullptr)
    return statusNullArgument;
  *converter = nullptr;
  if (description == nullptr)
    return statusNullArgument;
  if (description->problem[0] != '\0')
    return xwdHostStatusInconsistentHeader;
  auto* made = new (std::nothrow) XwdHostRgbConverter;
  if (made == nullptr)
    return statusNoMemory;
  Status status;
  try {
    status = xwdhost::build(*description, palette, made);
  } catch (const std::bad_alloc&) {
    status = statusNoMemory;
  }
  if (status != statusOk) {
    delete made;
    return status == statusBadFormat ? xwdHostStatusInconsistentHeader : status;
  }
  *converter = made;
  return statusOk;
}

extern "C" Status xwdHostRgbConverterDestroy(XwdHostRgbConverter* converter) {
  delete converter;
  return statusOk;
}

extern "C" Status xwdHostRowToRgb(const XwdHostRgbConverter* converter, const uint8_t* row,
                                  uint8_t* rgb, uint64_t* undescribed) {
  if (converter == nullptr || row == nullptr || rgb == nullptr)
    return statusNullArgument;
  const uint64_t count = xwdhost::convertRow(*converter, row, rgb);
  if (undescribed != nullptr)
    *undescribed += count;
  return statusOk;
}
