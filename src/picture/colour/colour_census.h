// Counting an image's colours in one pass, with no allocation per pixel: a
// small open-addressed table of packed colours that also maps each colour to
// its place in order of first use.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "rgb_image.h"
#include "status_names.h"

namespace xwdpicture {

// Colours packed 0xRRGGBB. Sized for `limit` colours at most; looking up a
// colour it does not hold is harmless.
struct ColourTable {
  uint32_t shift = 32;            // slot of a key: (key * multiplier) >> shift
  std::vector<uint32_t> keys;     // colour + 1; 0 marks a free slot
  std::vector<uint16_t> order;    // place of the colour in first use
  std::vector<uint32_t> colours;  // in order of first use
};

struct ColourCensus {
  ColourTable table;
  // With places asked for: each pixel's place in first use, one byte a
  // pixel, rows top to bottom; only whole when within. Not cleared first:
  // each slice's thread writes its own part, so its pages are made there,
  // and an image of too many colours never touches the rest.
  std::unique_ptr<uint8_t[]> places;
  bool within = false;  // no more than the limit; colours then holds them all
  bool grey = false;    // every pixel has red = green = blue (only known when within)
};

// The colours of the image in order of first use, stopping once there are
// more than `limit` (1 to 65535; at most 256 with places). statusBadFormat
// for an image whose size does not match its pixels, statusNoMemory.
Status countColours(const RgbView& image, uint32_t limit, bool places, ColourCensus* census);

// The same with each pixel's place written to the caller's `places` (one byte
// a pixel, limit at most 256), which census.places then does not hold: a
// quantiser's index plane serves as both.
Status countColoursInto(const RgbView& image, uint32_t limit, uint8_t* places,
                        ColourCensus* census);

// The colours of an image of byte values, each value's colour given.
struct ValueCensus {
  std::vector<uint32_t> colours;  // 0xRRGGBB in order of first use
  uint8_t place[256] = {};        // each value's colour's place in colours
  uint64_t counts[256] = {};      // pixels of each value
  bool grey = false;              // every colour used has red = green = blue
};

// colours[v] is the red, green and blue of value v. statusNoMemory.
Status countValueColours(const uint8_t* values, size_t count, const uint8_t (*colours)[3],
                         ValueCensus* census);

// Place in first use of a colour the table holds; statusBadFormat for another.
Status colourPlace(const ColourTable& table, uint32_t colour, uint32_t* place);

// The slot holding key (colour + 1), or the free slot where it belongs; the
// table is never full. Inline: it runs once a pixel.
inline uint32_t colourSlot(const ColourTable& table, uint32_t key) {
  const uint32_t mask = uint32_t(table.keys.size() - 1);
  uint32_t slot = table.shift >= 32 ? 0 : (key * 0x9E3779B1u) >> table.shift;  // Fibonacci hashing
  while (table.keys[slot] != 0 && table.keys[slot] != key)
    slot = (slot + 1) & mask;
  return slot;
}

}  // namespace xwdpicture
