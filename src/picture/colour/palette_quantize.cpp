#include "palette_quantize.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>

#include "colour_census.h"
#include "fresh_bytes.h"
#include "parallel_slices.h"

namespace xwdpicture {

namespace {

uint32_t packed(uint8_t red, uint8_t green, uint8_t blue) {
  return uint32_t(red) << 16 | uint32_t(green) << 8 | blue;
}

uint8_t component(uint32_t color, int channel) {
  return uint8_t(color >> (16 - 8 * channel));
}

PaletteColor unpacked(uint32_t color) {
  return {component(color, 0), component(color, 1), component(color, 2)};
}

// Rec. 601 weights, in thousandths.
uint32_t luminance(const PaletteColor& c) {
  return (299u * c.red + 587u * c.green + 114u * c.blue + 500u) / 1000u;
}

// The histogram's counts and bucket offsets are 32-bit.
bool validImage(const RgbView& image) {
  return image.rgb.size() / 3 == uint64_t(image.width) * image.height &&
         image.rgb.size() % 3 == 0 && image.rgb.size() / 3 <= UINT32_MAX;
}

// Colours and how many pixels have each.
struct HistogramEntry {
  uint32_t color;
  uint32_t count;
};

// A byte a pixel the caller lends: the blues of the histogram, then the
// sorting space of median cut where it fits, then the palette indices.
struct SpareBytes {
  uint8_t* bytes = nullptr;
  size_t size = 0;
};

// In ascending order of colour, without sorting the pixels: counted by red
// and green first, each pixel's blue then placed in its (red, green) bucket
// in `blues` (a byte a pixel), and each bucket's blues counted, once for the
// number of colours and once to fill exactly that many entries.
std::vector<HistogramEntry> histogram(const RgbView& image, uint8_t* blues) {
  const size_t count = image.rgb.size() / 3;
  std::vector<uint32_t> start(size_t(1) << 16 | 1, 0);
  for (size_t i = 0; i < count; ++i)
    ++start[(size_t(image.rgb[3 * i]) << 8 | image.rgb[3 * i + 1]) + 1];
  for (size_t b = 1; b < start.size(); ++b)
    start[b] += start[b - 1];
  std::vector<uint32_t> next(start.begin(), start.end() - 1);
  for (size_t i = 0; i < count; ++i)
    blues[next[size_t(image.rgb[3 * i]) << 8 | image.rgb[3 * i + 1]]++] = image.rgb[3 * i + 2];
  std::array<uint32_t, 256> tally;
  auto countBucket = [&](size_t bucket) {
    tally.fill(0);
    for (uint32_t k = start[bucket]; k < start[bucket + 1]; ++k)
      ++tally[blues[k]];
  };
  size_t colours = 0;
  for (size_t bucket = 0; bucket + 1 < start.size(); ++bucket) {
    if (start[bucket] == start[bucket + 1])
      continue;
    countBucket(bucket);
    for (uint32_t blue = 0; blue < 256; ++blue)
      colours += tally[blue] != 0;
  }
  std::vector<HistogramEntry> entries;
  entries.reserve(colours);
  for (size_t bucket = 0; bucket + 1 < start.size(); ++bucket) {
    if (start[bucket] == start[bucket + 1])
      continue;
    countBucket(bucket);
    for (uint32_t blue = 0; blue < 256; ++blue)
      if (tally[blue] != 0)
        entries.push_back({uint32_t(bucket) << 8 | blue, tally[blue]});
  }
  return entries;
}

// Entries [begin, end) in ascending order of one channel, ties kept in their
// order: a counting sort, since the keys are bytes. It sorts through the
// spare bytes when they hold the run (copied as bytes: the entries are
// trivially copyable), else through a vector of its own.
void sortByChannel(std::vector<HistogramEntry>* entries, size_t begin, size_t end, int channel,
                   const SpareBytes& spare, std::vector<HistogramEntry>* scratch) {
  std::array<size_t, 257> at{};
  for (size_t i = begin; i < end; ++i)
    ++at[size_t(component((*entries)[i].color, channel)) + 1];
  for (size_t v = 1; v < at.size(); ++v)
    at[v] += at[v - 1];
  const size_t length = end - begin;
  HistogramEntry* run = entries->data() + begin;
  if (length <= spare.size / sizeof(HistogramEntry)) {
    for (size_t i = 0; i < length; ++i) {
      const size_t to = at[component(run[i].color, channel)]++;
      std::memcpy(spare.bytes + to * sizeof(HistogramEntry), &run[i], sizeof(HistogramEntry));
    }
    std::memcpy(run, spare.bytes, length * sizeof(HistogramEntry));
    return;
  }
  scratch->resize(length);
  for (size_t i = 0; i < length; ++i)
    (*scratch)[at[component(run[i].color, channel)]++] = run[i];
  std::copy(scratch->begin(), scratch->end(), run);
}

// A box of median cut: a run of histogram entries and its bounds.
struct ColorBox {
  size_t begin;
  size_t end;
  uint64_t population;
  std::array<uint8_t, 3> low;
  std::array<uint8_t, 3> high;

  int longestChannel() const {
    int best = 0;
    for (int c = 1; c < 3; ++c) {
      if (high[c] - low[c] > high[best] - low[best])
        best = c;
    }
    return best;
  }
  uint32_t longestSide() const {
    const int c = longestChannel();
    return uint32_t(high[c] - low[c]);
  }
};

ColorBox makeBox(const std::vector<HistogramEntry>& entries, size_t begin, size_t end) {
  ColorBox box{begin, end, 0, {255, 255, 255}, {0, 0, 0}};
  for (size_t i = begin; i < end; ++i) {
    box.population += entries[i].count;
    for (int c = 0; c < 3; ++c) {
      const uint8_t v = component(entries[i].color, c);
      box.low[c] = std::min(box.low[c], v);
      box.high[c] = std::max(box.high[c], v);
    }
  }
  return box;
}

PaletteColor boxMean(const std::vector<HistogramEntry>& entries, const ColorBox& box) {
  std::array<uint64_t, 3> sum{};
  for (size_t i = box.begin; i < box.end; ++i) {
    for (int c = 0; c < 3; ++c)
      sum[c] += uint64_t(component(entries[i].color, c)) * entries[i].count;
  }
  const uint64_t n = box.population;
  return {uint8_t((sum[0] + n / 2) / n), uint8_t((sum[1] + n / 2) / n),
          uint8_t((sum[2] + n / 2) / n)};
}

// Classic median cut (Heckbert): the box whose pixels spread furthest
// (population times its longest side) is halved at the pixel median of that
// side, until there are enough boxes or none can be split.
std::vector<PaletteColor> medianCut(std::vector<HistogramEntry> entries, uint32_t maxColors,
                                    const SpareBytes& spare) {
  std::vector<ColorBox> boxes{makeBox(entries, 0, entries.size())};
  std::vector<HistogramEntry> scratch;
  while (boxes.size() < maxColors) {
    size_t chosen = boxes.size();
    uint64_t bestScore = 0;
    for (size_t b = 0; b < boxes.size(); ++b) {
      const uint64_t score = boxes[b].population * boxes[b].longestSide();
      if (boxes[b].end - boxes[b].begin > 1 && score > bestScore) {
        bestScore = score;
        chosen = b;
      }
    }
    if (chosen == boxes.size())
      break;
    const ColorBox box = boxes[chosen];
    const int channel = box.longestChannel();
    sortByChannel(&entries, box.begin, box.end, channel, spare, &scratch);
    // The first entry at which half the pixels lie below, leaving both halves
    // at least one entry.
    size_t split = box.begin + 1;
    uint64_t below = entries[box.begin].count;
    while (split < box.end - 1 && below * 2 < box.population) {
      below += entries[split].count;
      ++split;
    }
    boxes[chosen] = makeBox(entries, box.begin, split);
    boxes.push_back(makeBox(entries, split, box.end));
  }
  std::vector<PaletteColor> palette;
  palette.reserve(boxes.size());
  for (const ColorBox& box : boxes)
    palette.push_back(boxMean(entries, box));
  return palette;
}

// Darkest first, so that a grey image keeps its order of brightness.
void sortByLuminance(std::vector<PaletteColor>* palette) {
  std::sort(palette->begin(), palette->end(), [](const PaletteColor& a, const PaletteColor& b) {
    const uint32_t la = luminance(a), lb = luminance(b);
    if (la != lb)
      return la < lb;
    return packed(a.red, a.green, a.blue) < packed(b.red, b.green, b.blue);
  });
}

// Nearest palette entry (ties to the lower index). The RGB cube is cut into
// cells of 8 x 8 x 8 levels; a cell lists, the first time a colour falls in
// it, the entries that can be nearest to some colour of the cell: an entry
// whose nearest point of the cell is further than another entry's furthest
// point can neither win nor tie there. Screens repeat colours in runs, so
// the last colour's answer is kept too.
class NearestColor {
 public:
  explicit NearestColor(const std::vector<PaletteColor>& palette)
      : palette_(palette), cellAt_(size_t(1) << (3 * cellBits), unmade) {}

  uint8_t operator()(int red, int green, int blue) {
    // Keys are the colour plus one, so that 0 is none.
    const uint32_t key = packed(uint8_t(red), uint8_t(green), uint8_t(blue)) + 1;
    if (key != lastKey_) {
      lastKey_ = key;
      lastFound_ = search(red, green, blue);
    }
    return lastFound_;
  }

 private:
  uint8_t search(int red, int green, int blue) {
    const size_t cell = size_t(red >> cellShift) << (2 * cellBits) |
                        size_t(green >> cellShift) << cellBits | size_t(blue >> cellShift);
    if (cellAt_[cell] == unmade)
      makeCell(cell, red >> cellShift << cellShift, green >> cellShift << cellShift,
               blue >> cellShift << cellShift);
    // The cell's entries: their count less one, then their indices ascending.
    const uint8_t* entries = lists_.data() + cellAt_[cell];
    const size_t count = size_t(entries[0]) + 1;
    uint8_t best = entries[1];
    int32_t bestDistance = INT32_MAX;
    for (size_t k = 1; k <= count; ++k) {
      const PaletteColor& c = palette_[entries[k]];
      const int32_t dr = red - c.red, dg = green - c.green, db = blue - c.blue;
      const int32_t distance = dr * dr + dg * dg + db * db;
      if (distance < bestDistance) {
        bestDistance = distance;
        best = entries[k];
      }
    }
    return best;
  }

  void makeCell(size_t cell, int red, int green, int blue) {
    const int low[3] = {red, green, blue};
    constexpr int side = (1 << cellShift) - 1;
    std::array<int32_t, 256> nearest;
    int32_t bound = INT32_MAX;  // the least furthest distance of any entry
    for (size_t i = 0; i < palette_.size(); ++i) {
      const int value[3] = {palette_[i].red, palette_[i].green, palette_[i].blue};
      int32_t near = 0, far = 0;
      for (int c = 0; c < 3; ++c) {
        const int below = low[c] - value[c], above = value[c] - (low[c] + side);
        const int gap = below > 0 ? below : above > 0 ? above : 0;
        const int reach = std::max(std::abs(value[c] - low[c]), std::abs(value[c] - low[c] - side));
        near += gap * gap;
        far += reach * reach;
      }
      nearest[i] = near;
      bound = std::min(bound, far);
    }
    cellAt_[cell] = uint32_t(lists_.size());
    lists_.push_back(0);
    for (size_t i = 0; i < palette_.size(); ++i) {
      if (nearest[i] <= bound)
        lists_.push_back(uint8_t(i));
    }
    lists_[cellAt_[cell]] = uint8_t(lists_.size() - cellAt_[cell] - 2);
  }

  static constexpr int cellBits = 5;
  static constexpr int cellShift = 8 - cellBits;
  static constexpr uint32_t unmade = UINT32_MAX;
  const std::vector<PaletteColor>& palette_;
  std::vector<uint32_t> cellAt_;  // each cell's list in lists_, or unmade
  std::vector<uint8_t> lists_;
  uint32_t lastKey_ = 0;
  uint8_t lastFound_ = 0;
};

int clampByte(int32_t v) {
  return v < 0 ? 0 : v > 255 ? 255 : int(v);
}

// Error sums are kept in sixteenths; rounding to nearest, either sign.
int32_t sixteenths(int32_t sum) {
  return sum >= 0 ? (sum + 8) / 16 : -((-sum + 8) / 16);
}

// Where mapping reads each pixel's colour: the RGB image, or a plane of grey
// levels, a byte a pixel, that stands for the grey image it would make. The
// plane may be the indices themselves: each pixel is read before its index
// is written, and no pixel after it has been written yet.
struct RgbPixels {
  const uint8_t* rgb;
  std::array<int, 3> operator()(size_t pixel) const {
    return {rgb[3 * pixel], rgb[3 * pixel + 1], rgb[3 * pixel + 2]};
  }
};

struct GreyPixels {
  const uint8_t* grey;
  std::array<int, 3> operator()(size_t pixel) const {
    const int level = grey[pixel];
    return {level, level, level};
  }
};

// False when there was no memory for the table.
template <typename Pixels>
bool mapPixels(const Pixels& pixels, const std::vector<PaletteColor>& palette, size_t begin,
               size_t end, std::vector<uint8_t>* indices) {
  try {
    NearestColor nearest(palette);
    for (size_t i = begin; i < end; ++i) {
      const std::array<int, 3> colour = pixels(i);
      (*indices)[i] = nearest(colour[0], colour[1], colour[2]);
    }
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Each pixel on its own, so in slices on several threads, each with its own
// cell lists; the result is the same on any number.
template <typename Pixels>
int32_t mapPlain(const Pixels& pixels, const std::vector<PaletteColor>& palette,
                 std::vector<uint8_t>* indices) {
  const size_t slices = sliceCount(indices->size(), size_t(1) << 18);
  std::vector<char> mapped(slices, 0);
  runSlices(indices->size(), slices, [&](size_t slice, size_t begin, size_t end) {
    mapped[slice] = mapPixels(pixels, palette, begin, end, indices);
  });
  for (char done : mapped)
    if (!done)
      return statusNoMemory;
  return statusOk;
}

// How far the error a pixel takes from its neighbours may reach in a
// channel: three times the median distance from a palette colour to the
// nearest other one. An error beyond that is not paid back by the choices
// around it: carried on, it comes out as specks of far colours. On the
// benchmark screen it brings the result 0.3 dB nearer the original and
// moves the means of 8 x 8 blocks 1 % further off. Black and white (one
// bit) are never clamped: three times their distance is beyond any error.
int32_t errorBound(const std::vector<PaletteColor>& palette) {
  std::vector<int32_t> gaps;  // each colour's squared distance to the nearest other
  for (const PaletteColor& a : palette) {
    int32_t gap = INT32_MAX;
    for (const PaletteColor& b : palette) {
      const int32_t dr = a.red - b.red, dg = a.green - b.green, db = a.blue - b.blue;
      const int32_t distance = dr * dr + dg * dg + db * db;
      if (distance > 0)
        gap = std::min(gap, distance);
    }
    if (gap != INT32_MAX)
      gaps.push_back(gap);
  }
  if (gaps.empty())
    return 255;
  std::nth_element(gaps.begin(), gaps.begin() + long(gaps.size() / 2), gaps.end());
  return int32_t(std::min(255.0, std::round(3 * std::sqrt(double(gaps[gaps.size() / 2])))));
}

// Floyd-Steinberg: 7/16 of a pixel's error to the right, 3/16, 5/16 and 1/16
// to the pixels below left, below and below right; rows left to right; the
// error each pixel takes clamped to errorBound.
template <typename Pixels>
void mapDithered(const Pixels& pixels, size_t width, size_t height,
                 const std::vector<PaletteColor>& palette, NearestColor& nearest,
                 std::vector<uint8_t>* indices) {
  const int32_t bound = errorBound(palette);
  // One pixel of margin on either side, three channels.
  std::vector<int32_t> current((width + 2) * 3), next((width + 2) * 3);
  for (size_t y = 0; y < height; ++y) {
    std::fill(next.begin(), next.end(), 0);
    for (size_t x = 0; x < width; ++x) {
      const size_t pixel = y * width + x;
      const std::array<int, 3> colour = pixels(pixel);
      std::array<int, 3> target;
      for (int c = 0; c < 3; ++c) {
        const int32_t error = std::clamp(sixteenths(current[(x + 1) * 3 + c]), -bound, bound);
        target[c] = clampByte(colour[c] + error);
      }
      const uint8_t index = nearest(target[0], target[1], target[2]);
      (*indices)[pixel] = index;
      const std::array<int, 3> chosen{palette[index].red, palette[index].green,
                                      palette[index].blue};
      for (int c = 0; c < 3; ++c) {
        const int32_t error = target[c] - chosen[c];
        current[(x + 2) * 3 + c] += error * 7;
        next[x * 3 + c] += error * 3;
        next[(x + 1) * 3 + c] += error * 5;
        next[(x + 2) * 3 + c] += error;
      }
    }
    std::swap(current, next);
  }
}

// The image's own colours darkest first, and every pixel's index among them,
// made in place from the census's places in indexed->indices.
int32_t exactPalette(const ColourCensus& census, IndexedImage* indexed) {
  const std::vector<uint32_t>& colours = census.table.colours;
  std::vector<PaletteColor> palette;
  for (uint32_t colour : colours)
    palette.push_back(unpacked(colour));
  sortByLuminance(&palette);
  // Place in first use to index in the sorted palette.
  std::array<uint8_t, 256> index{};
  for (size_t k = 0; k < palette.size(); ++k) {
    const PaletteColor& c = palette[k];
    uint32_t place = 0;
    const int32_t status = colourPlace(census.table, packed(c.red, c.green, c.blue), &place);
    if (status != statusOk)
      return status;
    index[place] = uint8_t(k);
  }
  for (uint8_t& place : indexed->indices)
    place = index[place];
  indexed->colors = std::move(palette);
  return statusOk;
}

// Every pixel of the image's shape mapped into indices, which already hold a
// byte a pixel.
template <typename Pixels>
int32_t mapEveryPixel(const Pixels& pixels, const RgbView& image,
                      const std::vector<PaletteColor>& palette, bool dither,
                      std::vector<uint8_t>* indices) {
  if (!dither)
    return mapPlain(pixels, palette, indices);
  NearestColor nearest(palette);
  mapDithered(pixels, image.width, image.height, palette, nearest, indices);
  return statusOk;
}

}  // namespace

bool distinctColors(const RgbView& image, uint32_t limit, std::vector<uint32_t>* colors) {
  ColourCensus census;
  if (countColours(image, std::min<uint32_t>(limit, 65535), false, &census) != statusOk) {
    colors->clear();
    return false;
  }
  *colors = std::move(census.table.colours);
  std::sort(colors->begin(), colors->end());
  return census.within;
}

int32_t medianCutPalette(const RgbView& image, uint32_t maxColors,
                         std::vector<PaletteColor>* palette) {
  if (maxColors < 2 || maxColors > 256)
    return statusBadBitsPerPixel;
  if (!validImage(image))
    return statusBadFormat;
  try {
    std::vector<uint32_t> colors;
    if (distinctColors(image, maxColors, &colors)) {
      palette->clear();
      for (uint32_t color : colors)
        palette->push_back(unpacked(color));
    } else {
      std::vector<uint8_t> bytes(image.rgb.size() / 3);
      const SpareBytes spare{bytes.data(), bytes.size()};
      *palette = medianCut(histogram(image, spare.bytes), maxColors, spare);
    }
    sortByLuminance(palette);
    return statusOk;
  } catch (const std::bad_alloc&) {
    return statusNoMemory;
  }
}

int32_t mapToPalette(const RgbView& image, const std::vector<PaletteColor>& palette, bool dither,
                     std::vector<uint8_t>* indices) {
  if (palette.empty() || palette.size() > 256)
    return statusBadFormat;
  if (!validImage(image))
    return statusBadFormat;
  try {
    indices->assign(image.rgb.size() / 3, 0);
    return mapEveryPixel(RgbPixels{image.rgb.data()}, image, palette, dither, indices);
  } catch (const std::bad_alloc&) {
    return statusNoMemory;
  }
}

int32_t quantizeImage(const RgbView& image, int32_t bitsPerPixel, bool dither,
                      IndexedImage* indexed) {
  if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8)
    return statusBadBitsPerPixel;
  if (!validImage(image))
    return statusBadFormat;
  const uint32_t maxColors = 1u << bitsPerPixel;
  try {
    std::vector<uint32_t> colors;
    if (bitsPerPixel == 1 && !distinctColors(image, maxColors, &colors)) {
      // Black and white by brightness: the grey levels are put where the
      // indices go and mapped in place, so no grey image is made.
      const int32_t made = freshBytes(image.rgb.size() / 3, &indexed->indices);
      if (made != statusOk)
        return made;
      uint8_t* grey = indexed->indices.data();
      for (size_t p = 0; p < indexed->indices.size(); ++p)
        grey[p] =
            uint8_t(luminance({image.rgb[3 * p], image.rgb[3 * p + 1], image.rgb[3 * p + 2]}));
      indexed->colors = {{0, 0, 0}, {255, 255, 255}};
      return mapEveryPixel(GreyPixels{grey}, image, indexed->colors, dither, &indexed->indices);
    }
    // One plane of a byte a pixel serves the whole reduction: the census's
    // places, or else the histogram's blues and median cut's sorting space;
    // then the indices.
    const int32_t made = freshBytes(image.rgb.size() / 3, &indexed->indices);
    if (made != statusOk)
      return made;
    const SpareBytes spare{indexed->indices.data(), indexed->indices.size()};
    {
      // Few enough colours: each pixel's own, found from its place in the
      // census rather than by a search.
      ColourCensus census;
      const int32_t counted = countColoursInto(image, maxColors, spare.bytes, &census);
      if (counted != statusOk)
        return counted;
      if (census.within)
        return exactPalette(census, indexed);
    }
    std::vector<PaletteColor> palette = medianCut(histogram(image, spare.bytes), maxColors, spare);
    sortByLuminance(&palette);
    indexed->colors = std::move(palette);
    return mapToPalette(image, indexed->colors, dither, &indexed->indices);
  } catch (const std::bad_alloc&) {
    return statusNoMemory;
  }
}

}  // namespace xwdpicture
