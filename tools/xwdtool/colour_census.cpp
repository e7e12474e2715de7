#include "colour_census.h"

#include <new>

namespace xwdtool {

Status countColours(const RgbImage& image, uint32_t limit, bool places, ColourCensus* census) {
  if (census == nullptr)
    return statusNullArgument;
  if (limit < 1 || limit > (places ? 256u : 65535u) || image.rgb.size() % 3 != 0 ||
      image.rgb.size() / 3 != uint64_t(image.width) * image.height)
    return statusBadFormat;
  ColourCensus found;
  ColourTable& table = found.table;
  // At most a quarter full, so that probes stay short.
  uint32_t bits = 2;
  while ((1u << bits) < 4 * (limit + 1))
    ++bits;
  try {
    table.keys.assign(size_t(1) << bits, 0);
    table.order.assign(size_t(1) << bits, 0);
    table.colours.reserve(limit + 1);
    // Not cleared: every byte is written before it is read.
    if (places)
      found.places.reset(new uint8_t[image.rgb.size() / 3]);
  } catch (const std::bad_alloc&) {
    return statusNoMemory;
  }
  table.shift = 32 - bits;
  bool grey = true;
  uint32_t last = 0;  // key of the previous pixel; screens repeat colours in runs
  uint8_t lastPlace = 0;
  uint8_t* place = found.places.get();
  const uint8_t* p = image.rgb.data();
  const uint8_t* end = p + image.rgb.size();
  for (; p != end; p += 3) {
    const uint32_t key = (uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]) + 1;
    if (key != last) {
      last = key;
      const uint32_t slot = colourSlot(table, key);
      if (table.keys[slot] != key) {
        if (table.colours.size() == limit) {
          *census = std::move(found);
          return statusOk;  // within stays false
        }
        table.keys[slot] = key;
        table.order[slot] = uint16_t(table.colours.size());
        table.colours.push_back(key - 1);
        grey = grey && p[0] == p[1] && p[1] == p[2];
      }
      lastPlace = uint8_t(table.order[slot]);
    }
    if (place != nullptr)
      *place++ = lastPlace;
  }
  found.within = true;
  found.grey = grey;
  *census = std::move(found);
  return statusOk;
}

Status colourPlace(const ColourTable& table, uint32_t colour, uint32_t* place) {
  if (place == nullptr)
    return statusNullArgument;
  if (table.keys.empty())
    return statusBadFormat;
  const uint32_t slot = colourSlot(table, colour + 1);
  if (table.keys[slot] != colour + 1)
    return statusBadFormat;
  *place = table.order[slot];
  return statusOk;
}

}  // namespace xwdtool
