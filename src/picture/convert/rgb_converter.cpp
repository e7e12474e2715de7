#include <bit>
#include <cstring>
#include <new>
#include <vector>

#include "pixel_rules.h"
#include "xwdpicture/pixel_description.h"

// A converter is built once per image: the pixel's place in a row, and its
// colour as a table or as three channel tables, so that a row costs a load
// and one to three lookups a pixel.
struct XwdPictureRgbConverter {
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
  xwdpicture::Channel channels[3];
  // Each channel's field to its 8-bit level, bit 8 for an undescribed level.
  std::vector<uint16_t> levels[3];
  bool directBytes = false;  // 8-bit channels at whole bytes of the pixel, as they are
  uint32_t channelByte[3] = {};
  // Where every value has a colour, a row is written a word a pixel: each
  // colour as a word whose bytes in memory are red, green, blue and a spare
  // that the next pixel overwrites.
  enum class Fast { none, byteTable, pairTable, channelWords, packedBits };
  Fast fast = Fast::none;
  // byteTable: by the byte; pairTable: by a pixel's two bytes as stored, the
  // first in the low byte of the index.
  std::vector<uint32_t> words;
  std::vector<uint32_t> channelWords[3];  // a channel's level alone, in its byte
  std::vector<uint8_t> byteColours;       // packedBits: each byte's pixels, 3 bytes each
};

namespace xwdpicture {

namespace {

using Converter = XwdPictureRgbConverter;

constexpr uint32_t undescribedColour = uint32_t{1} << 24;
constexpr uint16_t undescribedLevel = 0x100;

uint32_t packed(uint8_t red, uint8_t green, uint8_t blue) {
  return uint32_t(red) << 16 | uint32_t(green) << 8 | blue;
}

uint32_t grey(uint8_t level) {
  return packed(level, level, level);
}

// Merged planes and version 6 rows hold their pixels most significant bit
// first, so whole-byte pixels there read as big-endian ZPixmap pixels do.
Converter::Source sourceOf(const XwdPictureDescription& d, uint32_t pixelBits, bool groupsInOrder) {
  using Source = Converter::Source;
  const bool zPixmap = d.formatCode == formatX11Dump && d.layout == xwdPictureLayoutZPixmap;
  if (!groupsInOrder)
    return Source::bits;
  const bool little = zPixmap && d.byteOrder == 0;
  switch (pixelBits) {
    case 8:
      return Source::bytes8;
    case 16:
      return little ? Source::little16 : Source::big16;
    case 24:
      return little ? Source::little24 : Source::big24;
    case 32:
      return little ? Source::little32 : Source::big32;
    default:
      return Source::bits;  // under 8 bits, as the reader hands them on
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
bool pixelFieldsName(const XwdPictureDescription& d, uint32_t values) {
  std::vector<bool> seen(values, false);
  for (uint32_t k = 0; k < d.colorCount; ++k) {
    const uint32_t pixel = d.colors[k].pixel;
    if (pixel >= values || seen[pixel])
      return false;
    seen[pixel] = true;
  }
  return true;
}

void colormapTable(const XwdPictureDescription& d, uint32_t depth, std::vector<uint32_t>* table) {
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
    const XwdPictureColorEntry& e = d.colors[k];
    const uint32_t pixel = byField ? e.pixel : k;
    if (pixel < values && ((*table)[pixel] & undescribedColour))
      (*table)[pixel] = packed(colormapLevel(e.red), colormapLevel(e.green), colormapLevel(e.blue));
  }
}

uint16_t component(const XwdPictureColorEntry& e, int channel) {
  return channel == 0 ? e.red : channel == 1 ? e.green : e.blue;
}

// DirectColor looks each field up in the colormap for its channel alone: the
// first entry whose pixel holds that field value; where the pixel fields
// leave a level out and the colormap has an entry for every level, entry l
// gives level l. TrueColor, and DirectColor without colormap, are linear.
void channelLevels(const XwdPictureDescription& d, const Channel& channel, int which,
                   std::vector<uint16_t>* levels) {
  const uint32_t count = uint32_t{1} << channel.bits;
  levels->resize(count);
  if (d.visualClass == xwdPictureTrueColor || d.colorCount == 0) {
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
void findDirectBytes(const XwdPictureDescription& d, Converter* c) {
  const uint32_t bytes =
      c->source == Converter::Source::little24 || c->source == Converter::Source::big24   ? 3
      : c->source == Converter::Source::little32 || c->source == Converter::Source::big32 ? 4
                                                                                          : 0;
  if (bytes == 0 || c->colours != Converter::Colours::channels)
    return;
  if (d.visualClass != xwdPictureTrueColor && d.colorCount != 0)
    return;
  for (int k = 0; k < 3; ++k) {
    if (c->channels[k].bits != 8 || c->channels[k].shift % 8 != 0)
      return;
    const uint32_t index = c->channels[k].shift / 8;
    const bool little =
        c->source == Converter::Source::little24 || c->source == Converter::Source::little32;
    c->channelByte[k] = little ? index : bytes - 1 - index;
  }
  c->directBytes = true;
}

// A value's colour as the general loops below give it: 0x00RRGGBB, and bit
// 24 when no colormap entry describes it.
uint32_t colourOf(const Converter& c, uint32_t v) {
  switch (c.colours) {
    case Converter::Colours::table:
      return c.table[v & c.valueMask];
    case Converter::Colours::channels: {
      uint32_t colour = 0;
      for (int k = 0; k < 3; ++k) {
        const uint16_t level = c.levels[k][(v & c.channels[k].mask) >> c.channels[k].shift];
        colour |= uint32_t(level & 0xFF) << (16 - 8 * k);
        if (level & undescribedLevel)
          colour |= undescribedColour;
      }
      return colour;
    }
    case Converter::Colours::wideGrey:
      return grey(widenLevel(v & c.valueMask, c.depth));
  }
  return 0;
}

// Red, green and blue as the first three bytes in memory of a word.
uint32_t memoryWord(uint32_t colour) {
  const uint8_t bytes[4] = {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour), 0};
  uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// The word tables of the fast forms, each filled from colourOf so that they
// give what the general loops give. A value without colour must be counted,
// which only the general loops do: then no fast form is kept.
void chooseFast(const XwdPictureDescription& d, Converter* c) {
  using Source = Converter::Source;
  using Fast = Converter::Fast;
  if (c->directBytes)
    return;  // already copied byte by byte, without lookups
  switch (c->source) {
    case Source::bytes8:
    case Source::little16:
    case Source::big16: {
      const bool pairs = c->source != Source::bytes8;
      // 65536 entries cost more than a small image's rows.
      if (pairs && uint64_t(d.width) * d.height < 65536)
        return;
      c->words.resize(pairs ? 65536 : 256);
      for (uint32_t index = 0; index < c->words.size(); ++index) {
        const uint32_t first = index & 0xFF, second = index >> 8;
        const uint32_t value = !pairs                          ? index
                               : c->source == Source::little16 ? first | second << 8
                                                               : first << 8 | second;
        const uint32_t colour = colourOf(*c, value);
        if (colour & undescribedColour) {
          c->words.clear();
          return;
        }
        c->words[index] = memoryWord(colour);
      }
      c->fast = pairs ? Fast::pairTable : Fast::byteTable;
      return;
    }
    case Source::little24:
    case Source::big24:
    case Source::little32:
    case Source::big32:
      if (c->colours != Converter::Colours::channels)
        return;
      for (int k = 0; k < 3; ++k) {
        c->channelWords[k].resize(c->levels[k].size());
        for (size_t field = 0; field < c->levels[k].size(); ++field) {
          const uint16_t level = c->levels[k][field];
          if (level & undescribedLevel) {
            for (std::vector<uint32_t>& words : c->channelWords)
              words.clear();
            return;
          }
          uint8_t bytes[4] = {};
          bytes[k] = uint8_t(level);
          std::memcpy(&c->channelWords[k][field], bytes, 4);
        }
      }
      c->fast = Fast::channelWords;
      return;
    case Source::bits: {
      const uint32_t bits = c->pixelBits;
      if (!c->groupMap.empty() || (bits != 1 && bits != 2 && bits != 4))
        return;
      const uint32_t perByte = 8 / bits;
      c->byteColours.resize(size_t(256) * perByte * 3);
      for (uint32_t byte = 0; byte < 256; ++byte)
        for (uint32_t k = 0; k < perByte; ++k) {
          const uint32_t value = byte >> (8 - bits * (k + 1)) & ((1u << bits) - 1);
          const uint32_t colour = colourOf(*c, value);
          if (colour & undescribedColour) {
            c->byteColours.clear();
            return;
          }
          uint8_t* out = &c->byteColours[(size_t(byte) * perByte + k) * 3];
          out[0] = uint8_t(colour >> 16);
          out[1] = uint8_t(colour >> 8);
          out[2] = uint8_t(colour);
        }
      c->fast = Fast::packedBits;
      return;
    }
  }
}

Status build(const XwdPictureDescription& d, const XwdHostPaletteCopy* palette, Converter* c) {
  c->width = d.width;
  c->depth = d.depth;
  c->rowBytes = d.deliveredRowBytes;
  c->valueMask = d.depth >= 32 ? 0xFFFFFFFFu : (uint32_t{1} << d.depth) - 1;
  const bool version7 = d.formatCode == formatX11Dump;
  const bool zPixmap = version7 && d.layout == xwdPictureLayoutZPixmap;
  c->pixelBits = zPixmap ? d.bitsPerPixel : d.layout == xwdPictureLayoutXYBitmap ? 1 : d.depth;
  if (version7 && (d.layout != xwdPictureLayoutZPixmap || d.bitsPerPixel == 1)) {
    Status status = bitGroupMap(d, &c->groupMap);
    if (status != statusOk)
      return status;
  }
  c->source = sourceOf(d, c->pixelBits, c->groupMap.empty());
  if (!version7) {
    c->table.resize(size_t{1} << d.depth);
    paletteTable(*c, palette, &c->table);
  } else if (d.visualClass == xwdPictureTrueColor || d.visualClass == xwdPictureDirectColor) {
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
  chooseFast(d, c);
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

uint32_t load32(const uint8_t* p) {
  uint32_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Pixel x's word goes to bytes 3x to 3x + 3: the next pixel writes over the
// fourth, and the last pixel writes its three bytes alone.
template <typename WordAt>
inline void putWords(uint32_t width, uint8_t* rgb, WordAt wordAt) {
  if (width == 0)
    return;
  uint32_t x = 0;
#pragma GCC unroll 4
  for (; x + 1 < width; ++x) {
    const uint32_t word = wordAt(x);
    std::memcpy(rgb + size_t(x) * 3, &word, 4);
  }
  const uint32_t word = wordAt(x);
  std::memcpy(rgb + size_t(x) * 3, &word, 3);
}

// Whole-byte channels need no lookup: each output byte is a byte of the pixel.
// The places X servers use are turned a word at a time on a little-endian
// host, where a word's first byte in memory is its low byte.
void copyDirectBytes(const Converter& c, const uint8_t* row, uint8_t* rgb) {
  const uint32_t step =
      c.source == Converter::Source::little24 || c.source == Converter::Source::big24 ? 3 : 4;
  const uint32_t r = c.channelByte[0], g = c.channelByte[1], b = c.channelByte[2];
  const uint32_t w = c.width;
  if (step == 3 && r == 0 && g == 1 && b == 2) {
    std::memcpy(rgb, row, size_t(w) * 3);  // red, green, blue in that order: already RGB
    return;
  }
  if constexpr (std::endian::native == std::endian::little) {
    if (step == 4 && r == 2 && g == 1 && b == 0) {
      putWords(w, rgb,
               [row](uint32_t x) { return __builtin_bswap32(load32(row + size_t(x) * 4)) >> 8; });
      return;
    }
    if (step == 4 && r == 1 && g == 2 && b == 3) {
      putWords(w, rgb, [row](uint32_t x) { return load32(row + size_t(x) * 4) >> 8; });
      return;
    }
    if (step == 3 && r == 2 && g == 1 && b == 0 && w > 0) {
      // A word from each pixel but the last takes one byte of the next.
      putWords(w - 1, rgb,
               [row](uint32_t x) { return __builtin_bswap32(load32(row + size_t(x) * 3)) >> 8; });
      const uint8_t* last = row + size_t(w - 1) * 3;
      uint8_t* out = rgb + size_t(w - 1) * 3;
      out[0] = last[2];
      out[1] = last[1];
      out[2] = last[0];
      return;
    }
  }
  for (uint32_t x = 0; x < w; ++x, row += step, rgb += 3) {
    rgb[0] = row[r];
    rgb[1] = row[g];
    rgb[2] = row[b];
  }
}

template <Converter::Source source>
inline uint32_t pixelValue(const uint8_t* p) {
  using Source = Converter::Source;
  if constexpr (source == Source::little24)
    return uint32_t(p[0] | p[1] << 8 | p[2] << 16);
  else if constexpr (source == Source::big24)
    return uint32_t(p[0] << 16 | p[1] << 8 | p[2]);
  else if constexpr (source == Source::little32)
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  else
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Shifts known when compiled free the registers a shift by a variable amount
// ties up; -1 takes the channel's own.
template <Converter::Source source, uint32_t step, int redShift, int greenShift, int blueShift>
void channelWordsRow(const Converter& c, const uint8_t* row, uint8_t* rgb) {
  const uint32_t rs = redShift < 0 ? c.channels[0].shift : uint32_t(redShift);
  const uint32_t gs = greenShift < 0 ? c.channels[1].shift : uint32_t(greenShift);
  const uint32_t bs = blueShift < 0 ? c.channels[2].shift : uint32_t(blueShift);
  const uint32_t rm = c.channels[0].mask >> rs, gm = c.channels[1].mask >> gs,
                 bm = c.channels[2].mask >> bs;
  const uint32_t *wr = c.channelWords[0].data(), *wg = c.channelWords[1].data(),
                 *wb = c.channelWords[2].data();
  putWords(c.width, rgb, [&](uint32_t x) {
    const uint32_t v = pixelValue<source>(row + size_t(x) * step);
    return wr[v >> rs & rm] | wg[v >> gs & gm] | wb[v >> bs & bm];
  });
}

// Depth-30 screens' 10-bit and DirectColor's 8-bit channels, red at the top.
template <Converter::Source source, uint32_t step>
void channelWordsRow(const Converter& c, const uint8_t* row, uint8_t* rgb) {
  const uint32_t rs = c.channels[0].shift, gs = c.channels[1].shift, bs = c.channels[2].shift;
  if (rs == 20 && gs == 10 && bs == 0)
    channelWordsRow<source, step, 20, 10, 0>(c, row, rgb);
  else if (rs == 16 && gs == 8 && bs == 0)
    channelWordsRow<source, step, 16, 8, 0>(c, row, rgb);
  else
    channelWordsRow<source, step, -1, -1, -1>(c, row, rgb);
}

// Each whole byte of 1-, 2- or 4-bit pixels gives its pixels' bytes at once.
template <uint32_t bits>
void packedBitsRow(const Converter& c, const uint8_t* row, uint8_t* rgb) {
  constexpr uint32_t perByte = 8 / bits, span = perByte * 3;
  const uint8_t* colours = c.byteColours.data();
  const uint32_t whole = c.width / perByte, rest = c.width % perByte;
  for (uint32_t i = 0; i < whole; ++i)
    std::memcpy(rgb + size_t(i) * span, colours + size_t(row[i]) * span, span);
  if (rest != 0)
    std::memcpy(rgb + size_t(whole) * span, colours + size_t(row[whole]) * span, rest * 3);
}

void fastRow(const Converter& c, const uint8_t* row, uint8_t* rgb) {
  using Source = Converter::Source;
  const uint32_t* words = c.words.data();
  switch (c.fast) {
    case Converter::Fast::byteTable:
      putWords(c.width, rgb, [&](uint32_t x) { return words[row[x]]; });
      break;
    case Converter::Fast::pairTable:
      putWords(c.width, rgb, [&](uint32_t x) {
        const uint8_t* p = row + size_t(x) * 2;
        return words[p[0] | p[1] << 8];
      });
      break;
    case Converter::Fast::channelWords:
      switch (c.source) {
        case Source::little24:
          channelWordsRow<Source::little24, 3>(c, row, rgb);
          break;
        case Source::big24:
          channelWordsRow<Source::big24, 3>(c, row, rgb);
          break;
        case Source::little32:
          channelWordsRow<Source::little32, 4>(c, row, rgb);
          break;
        default:
          channelWordsRow<Source::big32, 4>(c, row, rgb);
          break;
      }
      break;
    case Converter::Fast::packedBits:
      if (c.pixelBits == 1)
        packedBitsRow<1>(c, row, rgb);
      else if (c.pixelBits == 2)
        packedBitsRow<2>(c, row, rgb);
      else
        packedBitsRow<4>(c, row, rgb);
      break;
    case Converter::Fast::none:
      break;
  }
}

uint64_t convertRow(const Converter& c, const uint8_t* row, uint8_t* rgb) {
  if (c.fast != Converter::Fast::none) {
    fastRow(c, row, rgb);
    return 0;  // chosen only where every value has a colour
  }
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

}  // namespace xwdpicture

extern "C" Status xwdPictureRgbConverterCreate(const XwdPictureDescription* description,
                                               const XwdHostPaletteCopy* palette,
                                               XwdPictureRgbConverter** converter) {
  if (converter == nullptr)
    return statusNullArgument;
  *converter = nullptr;
  if (description == nullptr)
    return statusNullArgument;
  if (description->problem[0] != '\0')
    return xwdPictureStatusInconsistentHeader;
  // Its tables grow with the width: only for a file that holds the image
  // data its header claims (a stream has no length to hold it against).
  uint64_t end = 0;
  if (description->fileSize != UINT64_MAX &&
      (__builtin_add_overflow(description->dataOffset, description->dataSize, &end) ||
       end > description->fileSize))
    return xwdPictureStatusTruncated;
  auto* made = new (std::nothrow) XwdPictureRgbConverter;
  if (made == nullptr)
    return statusNoMemory;
  Status status;
  try {
    status = xwdpicture::build(*description, palette, made);
  } catch (const std::bad_alloc&) {
    status = statusNoMemory;
  }
  if (status != statusOk) {
    delete made;
    return status == statusBadFormat ? xwdPictureStatusInconsistentHeader : status;
  }
  *converter = made;
  return statusOk;
}

extern "C" Status xwdPictureRgbConverterDestroy(XwdPictureRgbConverter* converter) {
  delete converter;
  return statusOk;
}

extern "C" Status xwdPictureRowToRgb(const XwdPictureRgbConverter* converter, const uint8_t* row,
                                     uint8_t* rgb, uint64_t* undescribed) {
  if (converter == nullptr || row == nullptr || rgb == nullptr)
    return statusNullArgument;
  const uint64_t count = xwdpicture::convertRow(*converter, row, rgb);
  if (undescribed != nullptr)
    *undescribed += count;
  return statusOk;
}
