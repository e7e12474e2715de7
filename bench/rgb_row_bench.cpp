// xwdPictureRowToRgb alone, one case per row layout, on a block of rows held in
// the cache. Each case writes a header from literal offsets, describes it
// through xwdPictureDescribe, and before timing checks pixels whose colours
// follow from X's rules by hand (at both ends of the first and last rows, so
// that the start and the tail of a row loop are both seen). Bytes per second
// count the delivered rows; per_pixel is the time of one pixel.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_context.h"
#include "xwdhost/host_kernel_reference.h"
#include "xwdpicture/pixel_description.h"

namespace xwdbench {

namespace {

constexpr uint32_t blockRows = 64;

enum class Colormap { none, grey2, pseudo256, direct1024 };

struct KnownPixel {
  uint32_t value;
  uint8_t rgb[3];
};

using Known = KnownPixel[4];

struct RowCase {
  const char* name;
  uint32_t format;  // pixmap_format: 1 XYPixmap, 2 ZPixmap
  uint32_t depth;
  uint32_t bitsPerPixel;  // 1 in an XYPixmap, as the header states it
  uint32_t byteOrder;     // also the bit order: both orders alike, as servers write
  uint32_t visualClass;
  const uint32_t* masks;  // red, green, blue
  Colormap colormap;
  const Known& known;
};

const uint32_t noMasks[3] = {0, 0, 0};
const uint32_t rgb565[3] = {0xF800, 0x07E0, 0x001F};
const uint32_t rgb888[3] = {0xFF0000, 0xFF00, 0xFF};
const uint32_t rgb101010[3] = {0x3FF00000, 0x000FFC00, 0x000003FF};

// Colours by hand: a PseudoColor entry k is (3k, 5k, 7k) mod 256 in the high
// byte; a DirectColor entry k (pixel k in all three fields) has red k, green
// 1023 - k and blue 3k mod 1024 in its top 10 bits, so its 8-bit levels are
// the top 8 of those; channels without colormap widen linearly, rounded.
const Known pseudoKnown = {
    {0, {0, 0, 0}}, {1, {3, 5, 7}}, {255, {253, 251, 249}}, {100, {44, 244, 188}}};
const Known rgb565Known = {
    {0xF800, {255, 0, 0}}, {0x07E0, {0, 255, 0}}, {0x8410, {132, 130, 132}}, {0x0821, {8, 4, 8}}};
const Known rgb888Known = {{0x123456, {0x12, 0x34, 0x56}},
                           {0xFF0000, {255, 0, 0}},
                           {0x00FF01, {0, 255, 1}},
                           {0xA0B0C0, {0xA0, 0xB0, 0xC0}}};
const Known true32Known = {{0x00123456, {0x12, 0x34, 0x56}},
                           {0xFF000000, {0, 0, 0}},
                           {0xFFA0B0C0, {0xA0, 0xB0, 0xC0}},
                           {0x000000FF, {0, 0, 255}}};
const Known direct30Known = {{0x00000000, {0, 255, 0}},
                             {0x3FF00200, {255, 255, 128}},
                             {0x00100401, {0, 255, 0}},
                             {0xC0000000 | 400u << 20 | 4u << 10 | 300u, {100, 254, 225}}};
const Known bitsKnown = {
    {1, {255, 255, 255}}, {0, {0, 0, 0}}, {0, {0, 0, 0}}, {1, {255, 255, 255}}};

const RowCase rowCases[] = {
    {"Pseudo8", 2, 8, 8, 0, xwdPicturePseudoColor, noMasks, Colormap::pseudo256, pseudoKnown},
    {"Rgb565Lsb", 2, 16, 16, 0, xwdPictureTrueColor, rgb565, Colormap::none, rgb565Known},
    {"Rgb565Msb", 2, 16, 16, 1, xwdPictureTrueColor, rgb565, Colormap::none, rgb565Known},
    {"Rgb24Lsb", 2, 24, 24, 0, xwdPictureTrueColor, rgb888, Colormap::none, rgb888Known},
    {"Rgb24Msb", 2, 24, 24, 1, xwdPictureTrueColor, rgb888, Colormap::none, rgb888Known},
    {"True32Lsb", 2, 24, 32, 0, xwdPictureTrueColor, rgb888, Colormap::none, true32Known},
    {"True32Msb", 2, 24, 32, 1, xwdPictureTrueColor, rgb888, Colormap::none, true32Known},
    {"Direct30", 2, 30, 32, 0, xwdPictureDirectColor, rgb101010, Colormap::direct1024,
     direct30Known},
    {"Bits1", 2, 1, 1, 0, xwdPictureStaticGray, noMasks, Colormap::grey2, bitsKnown},
    {"XYPixmap8", 1, 8, 1, 0, xwdPicturePseudoColor, noMasks, Colormap::pseudo256, pseudoKnown},
    {"XYPixmap24", 1, 24, 1, 0, xwdPictureTrueColor, rgb888, Colormap::none, rgb888Known},
};

void putBig(std::vector<uint8_t>* bytes, size_t at, uint32_t width, uint32_t value) {
  for (uint32_t k = 0; k < width; ++k)
    (*bytes)[at + k] = uint8_t(value >> (8 * (width - 1 - k)));
}

uint32_t entryCount(Colormap colormap) {
  return colormap == Colormap::grey2        ? 2
         : colormap == Colormap::pseudo256  ? 256
         : colormap == Colormap::direct1024 ? 1024
                                            : 0;
}

uint32_t bytesPerLine(const RowCase& c, uint32_t width) {
  const uint64_t bits = c.format == 1 ? width : uint64_t(width) * c.bitsPerPixel;
  return uint32_t((bits + 31) / 32 * 4);
}

// A version 7 header and colormap, field by field; no image data follows,
// which xwdPictureDescribe does not need.
std::vector<uint8_t> headerBytes(const RowCase& c, uint32_t width) {
  const uint32_t colors = entryCount(c.colormap);
  const uint32_t fields[25] = {100,
                               7,
                               c.format,
                               c.depth,
                               width,
                               blockRows,
                               0,
                               c.byteOrder,
                               32,
                               c.byteOrder,
                               32,
                               c.bitsPerPixel,
                               bytesPerLine(c, width),
                               c.visualClass,
                               c.masks[0],
                               c.masks[1],
                               c.masks[2],
                               c.colormap == Colormap::direct1024 ? 10u : 8u,
                               colors,
                               colors,
                               width,
                               blockRows,
                               0,
                               0,
                               0};
  std::vector<uint8_t> bytes(100 + 12 * size_t(colors));
  for (int k = 0; k < 25; ++k)
    putBig(&bytes, size_t(4 * k), 4, fields[k]);
  for (uint32_t k = 0; k < colors; ++k) {
    const size_t at = 100 + 12 * size_t(k);
    uint32_t pixel = k, red = 0, green = 0, blue = 0;
    if (c.colormap == Colormap::grey2) {
      red = green = blue = k * 0xFFFF;
    } else if (c.colormap == Colormap::pseudo256) {
      red = (k * 3 & 0xFF) << 8, green = (k * 5 & 0xFF) << 8, blue = (k * 7 & 0xFF) << 8;
    } else {
      pixel = k << 20 | k << 10 | k;
      red = k << 6, green = (1023 - k) << 6, blue = (k * 3 & 1023) << 6;
    }
    putBig(&bytes, at, 4, pixel);
    putBig(&bytes, at + 4, 2, red);
    putBig(&bytes, at + 6, 2, green);
    putBig(&bytes, at + 8, 2, blue);
    bytes[at + 10] = 7;
  }
  return bytes;
}

// Pixel x of a delivered row: whole bytes in the file's byte order, or bits
// most significant first (1-bit rows, merged XYPixmap planes).
void placePixel(const RowCase& c, uint8_t* row, uint32_t x, uint32_t value) {
  const uint32_t bits = c.format == 1 ? c.depth : c.bitsPerPixel;
  if (bits % 8 == 0) {
    const uint32_t bytes = bits / 8;
    const bool little = c.format == 2 && c.byteOrder == 0;
    for (uint32_t k = 0; k < bytes; ++k)
      row[size_t(x) * bytes + k] = uint8_t(value >> (8 * (little ? k : bytes - 1 - k)));
    return;
  }
  for (uint32_t k = 0; k < bits; ++k) {
    const uint64_t bit = uint64_t(x) * bits + k;
    const uint8_t mask = uint8_t(0x80 >> (bit & 7));
    if (value >> (bits - 1 - k) & 1)
      row[bit >> 3] = uint8_t(row[bit >> 3] | mask);
    else
      row[bit >> 3] = uint8_t(row[bit >> 3] & ~mask);
  }
}

// Where the known pixels go in a row of `width`: the first four and the last
// four, the last in reverse.
uint32_t knownPlace(uint32_t width, uint32_t k) {
  return k < 4 ? k : width - 1 - (k - 4);
}

struct PreparedRows {
  std::string path;
  XwdPictureRgbConverter* converter = nullptr;
  uint64_t rowBytes = 0;
  std::vector<uint8_t> rows;
  std::vector<uint8_t> rgb;
};

void prepareRows(const std::string& label, BenchContext& context, const RowCase& c,
                 PreparedRows& prepared) {
  const uint32_t width = context.side < 8 ? 8 : context.side;
  prepared.path = context.files->file(std::string("rows-") + c.name + ".xwd");
  const std::vector<uint8_t> header = headerBytes(c, width);
  std::FILE* file = std::fopen(prepared.path.c_str(), "wb");
  const bool written =
      file != nullptr && std::fwrite(header.data(), 1, header.size(), file) == header.size();
  if (file == nullptr || std::fclose(file) != 0 || !written)
    failBenchmark(label.c_str(), "cannot write the header");
  FileHandle handle = hkOpen(prepared.path.c_str(), hkOpenRead, hkPermissionRead);
  if (handle == XWD_NO_FILE)
    failBenchmark(label.c_str(), "cannot open the header");
  XwdPictureDescription description;
  Status status = xwdPictureDescribe(handle, &description);
  hkClose(handle);
  if (status != statusOk || description.problem[0] != '\0')
    failBenchmark(label.c_str(), "the header is not described without problem");
  prepared.rowBytes = description.deliveredRowBytes;
  // The rows are made here, not read: the header stands for a stream.
  description.fileSize = UINT64_MAX;
  status = xwdPictureRgbConverterCreate(&description, nullptr, &prepared.converter);
  xwdPictureDescriptionRelease(&description);
  if (status != statusOk)
    failBenchmark(label.c_str(), "no converter");

  prepared.rows.resize(size_t(prepared.rowBytes) * blockRows);
  prepared.rgb.assign(size_t(width) * 3 * blockRows, 0);
  for (uint32_t r = 0; r < blockRows; ++r)
    patternRow(uint64_t(c.depth) << 8 | c.bitsPerPixel, r, &prepared.rows[r * prepared.rowBytes],
               size_t(prepared.rowBytes));
  const uint32_t checkedRows[2] = {0, blockRows - 1};
  for (uint32_t r : checkedRows)
    for (uint32_t k = 0; k < 8; ++k)
      placePixel(c, &prepared.rows[r * prepared.rowBytes], knownPlace(width, k),
                 c.known[k % 4].value);
  uint64_t undescribed = 0;
  for (uint32_t r = 0; r < blockRows; ++r)
    xwdPictureRowToRgb(prepared.converter, &prepared.rows[r * prepared.rowBytes],
                       &prepared.rgb[size_t(r) * width * 3], &undescribed);
  if (undescribed != 0)
    failBenchmark(label.c_str(), "pixels reported undescribed where the colormap covers all");
  for (uint32_t r : checkedRows)
    for (uint32_t k = 0; k < 8; ++k) {
      const uint8_t* got = &prepared.rgb[(size_t(r) * width + knownPlace(width, k)) * 3];
      if (std::memcmp(got, c.known[k % 4].rgb, 3) != 0)
        failBenchmark(label.c_str(), ("pixel " + std::to_string(knownPlace(width, k)) + " of row " +
                                      std::to_string(r) + " has the wrong colour")
                                         .c_str());
    }
}

void runRows(benchmark::State& state, BenchContext& context, const RowCase& c,
             PreparedRows& prepared) {
  const std::string label = std::string("rowToRgb/") + c.name;
  if (!keepPrepared(context, &prepared, [&prepared] {
        xwdPictureRgbConverterDestroy(prepared.converter);
        prepared.converter = nullptr;
        std::remove(prepared.path.c_str());
        prepared.rows = {};
        prepared.rgb = {};
      }))
    prepareRows(label, context, c, prepared);
  const size_t outBytes = prepared.rgb.size() / blockRows;
  uint64_t undescribed = 0;
  for (auto _ : state) {
    for (uint32_t r = 0; r < blockRows; ++r)
      xwdPictureRowToRgb(prepared.converter, &prepared.rows[r * prepared.rowBytes],
                         &prepared.rgb[r * outBytes], &undescribed);
    benchmark::DoNotOptimize(prepared.rgb.data());
    benchmark::ClobberMemory();
  }
  const double pixels = double(outBytes / 3) * blockRows;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(prepared.rowBytes * blockRows));
  state.counters["per_pixel"] = benchmark::Counter(
      pixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

void registerRowBenchmarks(BenchContext& context) {
  for (const RowCase& c : rowCases) {
    auto prepared = std::make_shared<PreparedRows>();
    benchmark::RegisterBenchmark((std::string("rowToRgb/") + c.name).c_str(),
                                 [&context, &c, prepared](benchmark::State& state) {
                                   runRows(state, context, c, *prepared);
                                 })
        ->Unit(benchmark::kMicrosecond);
  }
}

}  // namespace xwdbench
