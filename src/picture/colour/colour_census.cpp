#include "colour_census.h"

#include <array>
#include <atomic>
#include <new>

#include "parallel_slices.h"

namespace xwdpicture {

namespace {

constexpr size_t pixelsPerSlice = size_t(1) << 20;

Status makeTable(uint32_t limit, ColourTable* table) {
  // At most a quarter full, so that probes stay short.
  uint32_t bits = 2;
  while ((1u << bits) < 4 * (limit + 1))
    ++bits;
  try {
    table->keys.assign(size_t(1) << bits, 0);
    table->order.assign(size_t(1) << bits, 0);
    table->colours.clear();
    table->colours.reserve(limit + 1);
  } catch (const std::bad_alloc&) {
    return statusNoMemory;
  }
  table->shift = 32 - bits;
  return statusOk;
}

// Adds key (colour + 1) at slot, which colourSlot found free.
void addColour(ColourTable* table, uint32_t slot, uint32_t key) {
  table->keys[slot] = key;
  table->order[slot] = uint16_t(table->colours.size());
  table->colours.push_back(key - 1);
}

// One slice of the pixels counted on its own: its colours in its own order
// of first use, and each of its pixels' place in that order.
struct SliceCount {
  ColourTable table;
  bool grey = true;
  bool over = false;  // more than the limit in this slice alone
  Status status = statusOk;
};

void countSlice(const RgbView& image, size_t begin, size_t end, uint32_t limit, uint8_t* places,
                std::atomic<bool>* anyOver, SliceCount* slice) {
  slice->status = makeTable(limit, &slice->table);
  if (slice->status != statusOk)
    return;
  ColourTable& table = slice->table;
  bool grey = true;
  uint32_t last = 0;  // key of the previous pixel; screens repeat colours in runs
  uint8_t lastPlace = 0;
  const uint8_t* p = image.rgb.data() + 3 * begin;
  for (size_t i = begin; i < end; ++i, p += 3) {
    const uint32_t key = (uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]) + 1;
    if (key != last) {
      last = key;
      const uint32_t slot = colourSlot(table, key);
      if (table.keys[slot] != key) {
        // Once any slice has too many, the image has: every slice stops.
        if (table.colours.size() == limit || anyOver->load(std::memory_order_relaxed)) {
          slice->over = true;
          anyOver->store(true, std::memory_order_relaxed);
          return;
        }
        addColour(&table, slot, key);
        grey = grey && p[0] == p[1] && p[1] == p[2];
      }
      lastPlace = uint8_t(table.order[slot]);
    }
    if (places != nullptr)
      places[i] = lastPlace;
  }
  slice->grey = grey;
}

// Places go to `into` when given, else to census.places when asked for.
Status takeCensus(const RgbView& image, uint32_t limit, bool places, uint8_t* into,
                  ColourCensus* census) {
  if (census == nullptr)
    return statusNullArgument;
  if (limit < 1 || limit > (places ? 256u : 65535u) || image.rgb.size() % 3 != 0 ||
      image.rgb.size() / 3 != uint64_t(image.width) * image.height)
    return statusBadFormat;
  const size_t count = image.rgb.size() / 3;
  ColourCensus found;
  Status status = makeTable(limit, &found.table);
  if (status != statusOk)
    return status;
  const size_t sliceTotal = sliceCount(count, pixelsPerSlice);
  std::vector<SliceCount> slices;
  try {
    if (places && into == nullptr)
      found.places.reset(new uint8_t[count]);
    slices.resize(sliceTotal);
  } catch (const std::bad_alloc&) {
    return statusNoMemory;
  }
  std::atomic<bool> anyOver{false};
  uint8_t* placed = into != nullptr ? into : found.places.get();
  runSlices(count, sliceTotal, [&](size_t k, size_t begin, size_t end) {
    countSlice(image, begin, end, limit, placed, &anyOver, &slices[k]);
  });

  // The slices' colours joined in order of first use over the whole image;
  // each slice's places then renumbered into that order.
  bool within = !anyOver.load(), grey = true;
  std::vector<std::array<uint8_t, 256>> renumber(places ? sliceTotal : 0);
  for (size_t k = 0; k < sliceTotal && within; ++k) {
    if (slices[k].status != statusOk)
      return slices[k].status;
    grey = grey && slices[k].grey;
    const std::vector<uint32_t>& colours = slices[k].table.colours;
    for (size_t local = 0; local < colours.size(); ++local) {
      const uint32_t key = colours[local] + 1;
      const uint32_t slot = colourSlot(found.table, key);
      if (found.table.keys[slot] != key) {
        if (found.table.colours.size() == limit) {
          within = false;
          break;
        }
        addColour(&found.table, slot, key);
      }
      if (places)
        renumber[k][local] = uint8_t(found.table.order[slot]);
    }
  }
  if (within && places && sliceTotal > 1) {
    runSlices(count, sliceTotal, [&](size_t k, size_t begin, size_t end) {
      if (k == 0)
        return;  // the first slice's order is the image's
      const std::array<uint8_t, 256>& to = renumber[k];
      for (size_t i = begin; i < end; ++i)
        placed[i] = to[placed[i]];
    });
  }
  found.within = within;
  found.grey = within && grey;
  *census = std::move(found);
  return statusOk;
}

}  // namespace

Status countColours(const RgbView& image, uint32_t limit, bool places, ColourCensus* found) {
  return takeCensus(image, limit, places, nullptr, found);
}

Status countColoursInto(const RgbView& image, uint32_t limit, uint8_t* places,
                        ColourCensus* found) {
  if (places == nullptr && !image.rgb.empty())
    return statusNullArgument;
  return takeCensus(image, limit, true, places, found);
}

Status countValueColours(const uint8_t* values, size_t count, const uint8_t (*colours)[3],
                         ValueCensus* census) {
  if (values == nullptr || colours == nullptr || census == nullptr)
    return statusNullArgument;
  // Each slice: its values in order of first sight, and how many of each.
  struct ValueSlice {
    uint8_t order[256];
    uint32_t seen = 0;
    uint64_t counts[256] = {};
  };
  const size_t sliceTotal = sliceCount(count, pixelsPerSlice);
  std::vector<ValueSlice> slices;
  try {
    slices.resize(sliceTotal);
  } catch (const std::bad_alloc&) {
    return statusNoMemory;
  }
  runSlices(count, sliceTotal, [&](size_t k, size_t begin, size_t end) {
    ValueSlice& slice = slices[k];
    bool met[256] = {};
    for (size_t i = begin; i < end; ++i) {
      const uint8_t v = values[i];
      ++slice.counts[v];
      if (!met[v]) {
        met[v] = true;
        slice.order[slice.seen++] = v;
      }
    }
  });
  ValueCensus found;
  try {
    found.colours.reserve(256);
  } catch (const std::bad_alloc&) {
    return statusNoMemory;
  }
  bool valueMet[256] = {};
  bool grey = true;
  for (const ValueSlice& slice : slices) {
    for (uint32_t v = 0; v < 256; ++v)
      found.counts[v] += slice.counts[v];
    for (uint32_t k = 0; k < slice.seen; ++k) {
      const uint8_t v = slice.order[k];
      if (valueMet[v])
        continue;
      valueMet[v] = true;
      const uint8_t* c = colours[v];
      const uint32_t colour = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
      // At most 256 colours: a search of those met so far is enough.
      size_t at = 0;
      while (at < found.colours.size() && found.colours[at] != colour)
        ++at;
      if (at == found.colours.size()) {
        found.colours.push_back(colour);  // reserved: cannot throw
        grey = grey && c[0] == c[1] && c[1] == c[2];
      }
      found.place[v] = uint8_t(at);
    }
  }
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

}  // namespace xwdpicture
