// What `xwdtool convert` shows of an XWD file, end to end: files built from
// named header fields and X's definitions of each layout go to PNG, and the
// PNG holds the colours the file means, with the warnings the tool owes the
// user; a header that contradicts itself is refused with its reason.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include "case_names.h"
#include "dump_bytes.h"
#include "expect_status.h"
#include "png_io.h"
#include "tool_runner.h"

namespace {

using testsupport::PrintTo;

using testdump::X10Fields;
using testdump::X11Fields;
using tooltest::makeRgb;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t white = 0xFFFFFF, black = 0;

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts)
    testdump::append(all, part);
  return all;
}

// Component c (8 bits) as 16 colormap bits: the colour in the high byte and
// noise in the low byte, which must not show.
uint16_t wide16(uint32_t c, uint8_t noise) {
  return uint16_t((c & 0xFF) << 8 | noise);
}

// Entries for k from 0 to count - 1: pixel field pixel(k), colour colour(k).
Bytes x11Colormap(uint32_t count, const std::function<uint32_t(uint32_t)>& colour,
                  const std::function<uint32_t(uint32_t)>& pixel) {
  Bytes bytes;
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t c = colour(k);
    testdump::append(bytes, testdump::x11ColorBig(pixel(k), wide16(c >> 16, 0x5A),
                                                  wide16(c >> 8, 0xA5), wide16(c, 0x3C)));
  }
  return bytes;
}
Bytes x11Colormap(uint32_t count, const std::function<uint32_t(uint32_t)>& colour) {
  return x11Colormap(count, colour, [](uint32_t k) { return k; });
}

Bytes x10Colormap(uint32_t count, const std::function<uint32_t(uint32_t)>& colour) {
  Bytes bytes;
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t c = colour(k);
    testdump::append(bytes, testdump::x10ColorBig(uint16_t(k), wide16(c >> 16, 1),
                                                  wide16(c >> 8, 2), wide16(c, 3)));
  }
  return bytes;
}

uint32_t ramp(uint32_t k) {
  return (k * 16 % 256) << 16 | (255 - k * 16 % 256) << 8 | k;
}
uint32_t wide(uint32_t k) {
  return k << 16 | (255 - k) << 8 | (k ^ 0x55);
}

// A version 7 file: the header (ncolors and the window's size filled in),
// its colormap and its image data.
Bytes x11(X11Fields f, const Bytes& colormap, const Bytes& data) {
  f.ncolors = uint32_t(colormap.size() / 12);
  f.window_width = f.pixmap_width;
  f.window_height = f.pixmap_height;
  return concat({testdump::x11Header(f), colormap, data});
}

Bytes x10(X10Fields f, const Bytes& colormap, const Bytes& data) {
  f.window_ncolors = int16_t(colormap.size() / 8);
  f.window_width = uint16_t(f.pixmap_width);
  f.window_height = uint16_t(f.pixmap_height);
  return concat({testdump::x10Header(f), colormap, data});
}

// Where pixel x of a row of 1-bit data lies: its byte and the bit in it.
struct BitPlace {
  size_t byte;
  uint8_t mask;
};
using BitLayout = std::function<BitPlace(uint32_t)>;
// Units of any size whose byte and bit orders agree, MSBFirst.
BitPlace msbFirst(uint32_t x) {
  return {x / 8, uint8_t(0x80 >> x % 8)};
}
// Units of any size whose orders agree, LSBFirst.
BitPlace lsbFirst(uint32_t x) {
  return {x / 8, uint8_t(1 << x % 8)};
}
// 32-bit units stored MSBFirst, pixels LSBFirst in the unit: pixel x is bit
// x % 32 of its unit, whose low byte is the unit's last.
BitPlace msbUnitsLsbPixels32(uint32_t x) {
  const uint32_t bit = x % 32;
  return {x / 32 * 4 + 3 - bit / 8, uint8_t(1 << bit % 8)};
}

// Rows of 1-bit data, rowBytes each: the pixels of `rows` that are set.
Bytes bitRows(const std::vector<std::vector<uint32_t>>& rows, size_t rowBytes,
              const BitLayout& place, uint32_t bit = 0) {
  Bytes bytes(rows.size() * rowBytes, 0);
  for (size_t y = 0; y < rows.size(); ++y)
    for (uint32_t x = 0; x < rows[y].size(); ++x)
      if (rows[y][x] >> bit & 1) {
        const BitPlace p = place(x);
        bytes[y * rowBytes + p.byte] |= p.mask;
      }
  return bytes;
}

// One row of an XYPixmap: plane j (first in the file first) holds bit
// bitOf(j) of each pixel.
Bytes planes(const std::vector<uint32_t>& pixels, uint32_t depth, size_t rowBytes,
             const BitLayout& place, const std::function<uint32_t(uint32_t)>& bitOf) {
  Bytes bytes;
  for (uint32_t j = 0; j < depth; ++j)
    testdump::append(bytes, bitRows({pixels}, rowBytes, place, bitOf(j)));
  return bytes;
}

// 1-bit pixels from a picture: '#' is 1, anything else 0; and the colours X
// shows for them without colormap (1 black, 0 white).
std::vector<uint32_t> bitsOf(const std::string& picture) {
  std::vector<uint32_t> bits;
  for (char c : picture)
    bits.push_back(c == '#' ? 1 : 0);
  return bits;
}
xwdpicture::RgbImage shownBits(const std::string& picture) {
  std::vector<uint32_t> colours;
  for (uint32_t bit : bitsOf(picture))
    colours.push_back(bit ? black : white);
  return makeRgb(uint32_t(picture.size()), 1, colours);
}

// Little- and big-endian pixel bytes.
Bytes little(const std::vector<uint32_t>& values, uint32_t bytesEach) {
  Bytes out;
  for (uint32_t v : values)
    for (uint32_t k = 0; k < bytesEach; ++k)
      out.push_back(uint8_t(v >> 8 * k));
  return out;
}
Bytes big(const std::vector<uint32_t>& values, uint32_t bytesEach) {
  Bytes out;
  for (uint32_t v : values)
    for (uint32_t k = bytesEach; k-- > 0;)
      out.push_back(uint8_t(v >> 8 * k));
  return out;
}

// Header fields by layout, MSBFirst throughout unless a case says otherwise.
X11Fields zPixmap(uint32_t depth, uint32_t bitsPerPixel, uint32_t width, uint32_t height,
                  uint32_t bytesPerLine, uint32_t visual) {
  X11Fields f{.pixmap_format = 2,
              .pixmap_depth = depth,
              .pixmap_width = width,
              .pixmap_height = height,
              .bitmap_unit = 32,
              .bitmap_pad = 32,
              .bits_per_pixel = bitsPerPixel,
              .bytes_per_line = bytesPerLine,
              .visual_class = visual};
  return f;
}
X11Fields withMasks(X11Fields f, uint32_t red, uint32_t green, uint32_t blue) {
  f.red_mask = red, f.green_mask = green, f.blue_mask = blue;
  return f;
}
X11Fields withOrders(X11Fields f, uint32_t byteOrder, uint32_t bitOrder) {
  f.byte_order = byteOrder, f.bitmap_bit_order = bitOrder;
  return f;
}
X11Fields xyBitmap(uint32_t width, uint32_t bytesPerLine, uint32_t unit, uint32_t pad) {
  X11Fields f{.pixmap_format = 0,
              .pixmap_depth = 1,
              .pixmap_width = width,
              .pixmap_height = 1,
              .bitmap_unit = unit,
              .bitmap_pad = pad,
              .bits_per_pixel = 1,
              .bytes_per_line = bytesPerLine,
              .visual_class = 0};
  return f;
}
X11Fields xyPixmap(uint32_t depth, uint32_t width, uint32_t visual) {
  X11Fields f{.pixmap_format = 1,
              .pixmap_depth = depth,
              .pixmap_width = width,
              .pixmap_height = 1,
              .bitmap_unit = 32,
              .bitmap_pad = 32,
              .bits_per_pixel = 1,
              .bytes_per_line = (width + 31) / 32 * 4,
              .visual_class = visual};
  return f;
}
X10Fields x10Fields(uint32_t format, int32_t planes, int32_t width, int32_t displayType) {
  X10Fields f{.display_type = displayType,
              .display_planes = planes,
              .pixmap_format = format,
              .pixmap_width = width,
              .pixmap_height = 1};
  return f;
}

struct DecodeCase {
  const char* name;
  Bytes file;
  xwdpicture::RgbImage want;
  std::vector<std::string> warnings;  // after "xwdtool: warning: FILE: "
};

const char* const noMasks =
    "no channel masks: red, green and blue taken from the top of each pixel down";
const char* const greyLevels =
    "a colour visual without colormap: pixel values shown as grey levels";

std::vector<DecodeCase> bitCases() {
  const std::string forty = "#........#.......................#......";
  const std::string padded = "#........#.......#........#.......##...#";
  X11Fields oneBitZ = withOrders(zPixmap(1, 1, 4, 1, 1, 3), 1, 0);
  oneBitZ.bitmap_unit = 8;  // one byte: the orders apart turn nothing
  return {
      {"XYBitmap without colormap: 1 is black",
       x11(xyBitmap(4, 1, 8, 8), {}, {0xA0}),
       shownBits("#.#."),
       {}},
      {"XYBitmap LSBFirst bits",
       x11(withOrders(xyBitmap(4, 1, 8, 8), 0, 0), {}, {0x05}),
       shownBits("#.#."),
       {}},
      // The reader turns the units of an MSBFirst bitmap but the last.
      {"XYBitmap MSBFirst, 32-bit units over a row and a bit",
       x11(xyBitmap(40, 8, 32, 32), {}, bitRows({bitsOf(forty)}, 8, msbFirst)),
       shownBits(forty),
       {}},
      // Rows padded to 16 or 8 bits in 32-bit units: the reader exchanges
      // two bytes near the row end.
      {"XYBitmap MSBFirst, 32-bit units padded to 16 bits",
       x11(xyBitmap(40, 6, 32, 16), {}, bitRows({bitsOf(padded)}, 6, msbFirst)),
       shownBits(padded),
       {}},
      {"XYBitmap MSBFirst, 32-bit units padded to 8 bits",
       x11(xyBitmap(40, 5, 32, 8), {}, bitRows({bitsOf(padded)}, 5, msbFirst)),
       shownBits(padded),
       {}},
      {"XYBitmap MSBFirst bytes, LSBFirst pixels in 32-bit units",
       x11(withOrders(xyBitmap(40, 8, 32, 32), 1, 0), {},
           bitRows({bitsOf(forty)}, 8, msbUnitsLsbPixels32)),
       shownBits(forty),
       {}},
      // A 16-bit unit stored low byte first, leftmost pixel its top bit.
      {"XYBitmap LSBFirst bytes, MSBFirst pixels in 16-bit units",
       x11(withOrders(xyBitmap(16, 2, 16, 16), 0, 1), {}, {0x01, 0x80}),
       shownBits("#..............#"),
       {}},
      {"ZPixmap depth 1 with a colormap, LSBFirst bits",
       x11(oneBitZ, x11Colormap(2, [](uint32_t k) { return k ? 0x0000FFu : 0xFF0000u; }), {0x06}),
       makeRgb(4, 1, {0xFF0000, 0x0000FF, 0x0000FF, 0xFF0000}),
       {}},
  };
}

std::vector<DecodeCase> colormapCases() {
  return {
      // LSBFirst bytes put the leftmost pixel in the low nibble.
      {"ZPixmap 4 bits, LSBFirst bytes, StaticGray without colormap",
       x11(withOrders(zPixmap(4, 4, 4, 1, 2, 0), 0, 1), {}, {0x21, 0xF0}),
       makeRgb(4, 1, {0x111111, 0x222222, 0x000000, 0xFFFFFF}),
       {}},
      {"ZPixmap 4 bits, MSBFirst, colormap",
       x11(zPixmap(4, 4, 4, 1, 2, 3), x11Colormap(16, ramp), {0x12, 0x3F}),
       makeRgb(4, 1, {ramp(1), ramp(2), ramp(3), ramp(15)}),
       {}},
      // The module's own files: entry k carries pixel k + 1, the last one
      // past the depth.
      {"ZPixmap 4 bits, entries numbered from 1: entry k is value k",
       x11(zPixmap(4, 4, 4, 1, 2, 3), x11Colormap(16, ramp, [](uint32_t k) { return k + 1; }),
           {0x01, 0x2F}),
       makeRgb(4, 1, {ramp(0), ramp(1), ramp(2), ramp(15)}),
       {}},
      {"ZPixmap 8 bits, entries found by their pixel field",
       x11(zPixmap(8, 8, 4, 1, 4, 3), x11Colormap(4, wide, [](uint32_t k) { return 3 - k; }),
           {0, 1, 2, 3}),
       makeRgb(4, 1, {wide(3), wide(2), wide(1), wide(0)}),
       {}},
      {"ZPixmap 8 bits, a value no entry describes is black",
       x11(zPixmap(8, 8, 4, 2, 4, 3), x11Colormap(4, wide), {0, 1, 2, 3, 3, 2, 1, 200}),
       makeRgb(4, 2, {wide(0), wide(1), wide(2), wide(3), wide(3), wide(2), wide(1), black}),
       {"1 pixel has a value no colormap entry describes; it is black"}},
      {"ZPixmap 8 bits, two values no entry describes are black",
       x11(zPixmap(8, 8, 4, 2, 4, 3), x11Colormap(4, wide), {0, 1, 2, 3, 3, 2, 201, 200}),
       makeRgb(4, 2, {wide(0), wide(1), wide(2), wide(3), wide(3), wide(2), black, black}),
       {"2 pixels have values no colormap entry describes; they are black"}},
      {"ZPixmap 8 bits, StaticGray without colormap",
       x11(zPixmap(8, 8, 4, 1, 4, 0), {}, {0, 1, 128, 255}),
       makeRgb(4, 1, {0x000000, 0x010101, 0x808080, 0xFFFFFF}),
       {}},
      {"ZPixmap 8 bits, PseudoColor without colormap: grey levels",
       x11(zPixmap(8, 8, 4, 1, 4, 3), {}, {0, 0x40, 0x80, 0xFF}),
       makeRgb(4, 1, {0x000000, 0x404040, 0x808080, 0xFFFFFF}),
       {greyLevels}},
      // The pixel is its low 4 bits, spread over 0 to 255.
      {"ZPixmap depth 4 in 8 bits, GrayScale without colormap",
       x11(zPixmap(4, 8, 4, 1, 4, 1), {}, {0x0F, 0x01, 0xF3, 0x00}),
       makeRgb(4, 1, {0xFFFFFF, 0x111111, 0x333333, 0x000000}),
       {}},
  };
}

std::vector<DecodeCase> trueColourCases() {
  const X11Fields rgb565 = withMasks(zPixmap(16, 16, 4, 1, 8, 4), 0xF800, 0x07E0, 0x001F);
  const X11Fields rgb444 = withMasks(zPixmap(12, 16, 3, 1, 6, 5), 0xF00, 0x0F0, 0x00F);
  // Entry k: red 255 - 17k, green 16k, blue 8k.
  const auto levels = [](uint32_t k) { return (255 - 17 * k) << 16 | (16 * k) << 8 | 8 * k; };
  const X11Fields rgb888 = withMasks(zPixmap(24, 32, 3, 1, 12, 4), 0xFF0000, 0xFF00, 0xFF);
  return {
      // 8-bit TrueColor dumps carry colormap entries for levels; the masks
      // alone tell the colour.
      {"ZPixmap 8 bits TrueColor 3-3-2, colormap ignored",
       x11(withMasks(zPixmap(8, 8, 4, 1, 4, 4), 0xE0, 0x1C, 0x03), x11Colormap(8, wide),
           {0xE0, 0x1C, 0x03, 0x49}),
       makeRgb(4, 1, {0xFF0000, 0x00FF00, 0x0000FF, 0x494955}),
       {}},
      {"ZPixmap depth 16, 5-6-5 LSBFirst",
       x11(withOrders(rgb565, 0, 0), {}, little({0xF800, 0x07E0, 0x001F, 0x8410}, 2)),
       makeRgb(4, 1, {0xFF0000, 0x00FF00, 0x0000FF, 0x848284}),
       {}},
      {"ZPixmap depth 16, 5-6-5 MSBFirst",
       x11(rgb565, {}, big({0xF800, 0x07E0, 0x001F, 0x8410}, 2)),
       makeRgb(4, 1, {0xFF0000, 0x00FF00, 0x0000FF, 0x848284}),
       {}},
      {"ZPixmap depth 15, 5-5-5 LSBFirst",
       x11(withOrders(withMasks(zPixmap(15, 16, 4, 1, 8, 4), 0x7C00, 0x03E0, 0x001F), 0, 0), {},
           little({0x7C00, 0x03E0, 0x001F, 0x4210}, 2)),
       makeRgb(4, 1, {0xFF0000, 0x00FF00, 0x0000FF, 0x848484}),
       {}},
      // The module's own 16-bit files: DirectColor, masks 0, no colormap.
      {"ZPixmap depth 16 without masks: 5-6-5",
       x11(zPixmap(16, 16, 4, 1, 8, 5), {}, big({0xF800, 0x07E0, 0x001F, 0x8410}, 2)),
       makeRgb(4, 1, {0xFF0000, 0x00FF00, 0x0000FF, 0x848284}),
       {noMasks}},
      {"ZPixmap depth 12, blue at the top",
       x11(withOrders(withMasks(zPixmap(12, 16, 3, 1, 6, 4), 0x00F, 0x0F0, 0xF00), 0, 0), {},
           little({0x0F0, 0x00F, 0x123}, 2)),
       makeRgb(3, 1, {0x00FF00, 0xFF0000, 0x332211}),
       {}},
      // Each field alone, by the first entry whose pixel has that field:
      // the entries lie last first, with pixel k in every field.
      {"ZPixmap depth 12 DirectColor, colormap by pixel fields",
       x11(rgb444,
           x11Colormap(
               16, [&](uint32_t k) { return levels(15 - k); },
               [](uint32_t k) { return (15 - k) * 0x111; }),
           big({0x123, 0xF00, 0x0F0}, 2)),
       makeRgb(3, 1, {0xEE2018, 0x000000, 0xFFF000}),
       {}},
      {"ZPixmap depth 12 DirectColor, pixel fields all 0: entry l is level l",
       x11(rgb444, x11Colormap(16, levels, [](uint32_t) { return 0; }),
           big({0x123, 0xF00, 0x0F0}, 2)),
       makeRgb(3, 1, {0xEE2018, 0x000000, 0xFFF000}),
       {}},
      {"ZPixmap depth 12 DirectColor without colormap: linear",
       x11(rgb444, {}, big({0x123, 0xF00, 0x0F0}, 2)),
       makeRgb(3, 1, {0x112233, 0xFF0000, 0x00FF00}),
       {}},
      // Pixels 3 bytes apart from each row's start, whatever the row's slack.
      {"ZPixmap depth 24 at 24 bits LSBFirst, rows with slack",
       x11(withOrders(withMasks(zPixmap(24, 24, 3, 2, 12, 4), 0xFF0000, 0xFF00, 0xFF), 0, 0), {},
           concat({little({0x112233, 0xFF0000, 0x00FF00}, 3),
                   {0xEE, 0xEE, 0xEE},
                   little({0x0000FF, 0x808080, 0x000000}, 3),
                   {0xEE, 0xEE, 0xEE}})),
       makeRgb(3, 2, {0x112233, 0xFF0000, 0x00FF00, 0x0000FF, 0x808080, 0x000000}),
       {}},
      {"ZPixmap depth 24 at 24 bits MSBFirst",
       x11(withMasks(zPixmap(24, 24, 3, 1, 9, 4), 0xFF0000, 0xFF00, 0xFF), {},
           big({0x112233, 0xFF0000, 0x0000FF}, 3)),
       makeRgb(3, 1, {0x112233, 0xFF0000, 0x0000FF}),
       {}},
      // An X server's dump: 256 colormap entries the pixels do not use, and
      // a fourth byte above the depth.
      {"ZPixmap depth 24 at 32 bits LSBFirst, X server colormap",
       x11(withOrders(rgb888, 0, 0), x11Colormap(256, wide),
           little({0xAA112233, 0xAAFF0000, 0xAA0000FF}, 4)),
       makeRgb(3, 1, {0x112233, 0xFF0000, 0x0000FF}),
       {}},
      {"ZPixmap depth 24 at 32 bits MSBFirst",
       x11(rgb888, {}, big({0xAA112233, 0xAAFF0000, 0xAA0000FF}, 4)),
       makeRgb(3, 1, {0x112233, 0xFF0000, 0x0000FF}),
       {}},
      {"ZPixmap depth 24 at 32 bits, red in the low byte",
       x11(withOrders(withMasks(zPixmap(24, 32, 2, 1, 8, 4), 0xFF, 0xFF00, 0xFF0000), 0, 0), {},
           little({0x332211, 0x0000FF}, 4)),
       makeRgb(2, 1, {0x112233, 0xFF0000}),
       {}},
      // The module's own 24-bit files: masks 0, three bytes a pixel.
      {"ZPixmap depth 24 without masks: 8-8-8",
       x11(zPixmap(24, 24, 2, 1, 6, 5), {}, big({0x112233, 0x00FF00}, 3)),
       makeRgb(2, 1, {0x112233, 0x00FF00}),
       {noMasks}},
      {"ZPixmap depth 32 without masks: 8-8-8 in the low 24 bits",
       x11(zPixmap(32, 32, 2, 1, 8, 4), {}, big({0x7F112233, 0x800000FF}, 4)),
       makeRgb(2, 1, {0x112233, 0x0000FF}),
       {noMasks}},
      // 10-bit fields: round(v * 255 / 1023).
      {"ZPixmap depth 30, 10 bits a channel",
       x11(withOrders(withMasks(zPixmap(30, 32, 2, 1, 8, 4), 0x3FF00000, 0xFFC00, 0x3FF), 0, 0), {},
           little({1023u << 20 | 512u << 10, 4}, 4)),
       makeRgb(2, 1, {0xFF8000, 0x000001}),
       {}},
  };
}

std::vector<DecodeCase> planeCases() {
  const std::vector<uint32_t> eight{0x80, 0x01, 0x5A, 0xFF};
  std::vector<uint32_t> colours;
  for (uint32_t x = 0; x < 40; ++x)
    colours.push_back(x * 0x050307 ^ (x % 3 ? 0xFF0000 : 0x00FF80));
  const auto topFirst = [](uint32_t depth) {
    return [depth](uint32_t j) { return depth - 1 - j; };
  };
  return {
      // The first plane in the file is the most significant bit.
      {"XYPixmap depth 8 with colormap",
       x11(xyPixmap(8, 4, 3), x11Colormap(256, wide), planes(eight, 8, 4, msbFirst, topFirst(8))),
       makeRgb(4, 1, {wide(0x80), wide(0x01), wide(0x5A), wide(0xFF)}),
       {}},
      {"XYPixmap depth 16, 5-6-5",
       x11(withMasks(xyPixmap(16, 4, 4), 0xF800, 0x07E0, 0x001F), {},
           planes({0xF800, 0x07E0, 0x001F, 0x8410}, 16, 4, msbFirst, topFirst(16))),
       makeRgb(4, 1, {0xFF0000, 0x00FF00, 0x0000FF, 0x848284}),
       {}},
      // As an X server on a little-endian machine dumps `xwd -xy`.
      {"XYPixmap depth 24, LSBFirst bytes and bits",
       x11(withOrders(withMasks(xyPixmap(24, 40, 4), 0xFF0000, 0xFF00, 0xFF), 0, 0), {},
           planes(colours, 24, 8, lsbFirst, topFirst(24))),
       makeRgb(40, 1, colours),
       {}},
      {"XYPixmap depth 24, MSBFirst bytes, LSBFirst pixels in 32-bit units",
       x11(withOrders(withMasks(xyPixmap(24, 40, 4), 0xFF0000, 0xFF00, 0xFF), 1, 0), {},
           planes(colours, 24, 8, msbUnitsLsbPixels32, topFirst(24))),
       makeRgb(40, 1, colours),
       {}},
  };
}

std::vector<DecodeCase> version6Cases() {
  const std::vector<uint32_t> sixteen{1, 8, 15, 0};
  return {
      {"version 6 ZFormat, 1 plane, grey display",
       x10(x10Fields(1, 1, 4, 1), {}, {0x90, 0, 0, 0}),
       makeRgb(4, 1, {white, black, black, white}),
       {}},
      {"version 6 ZFormat, 8 planes, colormap",
       x10(x10Fields(1, 8, 4, 3), x10Colormap(3, wide), {2, 1, 0, 2}),
       makeRgb(4, 1, {wide(2), wide(1), wide(0), wide(2)}),
       {}},
      {"version 6 ZFormat, 4 planes, colormap",
       x10(x10Fields(1, 4, 4, 3), x10Colormap(16, ramp), {0x1F, 0x80, 0, 0}),
       makeRgb(4, 1, {ramp(1), ramp(15), ramp(8), ramp(0)}),
       {}},
      // The last plane in a version 6 file is the most significant bit.
      {"version 6 XYFormat, 4 planes, colormap",
       x10(x10Fields(0, 4, 4, 3), x10Colormap(16, ramp),
           planes(sixteen, 4, 4, msbFirst, [](uint32_t j) { return j; })),
       makeRgb(4, 1, {ramp(1), ramp(8), ramp(15), ramp(0)}),
       {}},
  };
}

std::vector<DecodeCase> decodeCases() {
  std::vector<DecodeCase> all;
  for (auto part : {bitCases, colormapCases, trueColourCases, planeCases, version6Cases})
    for (DecodeCase& c : part())
      all.push_back(std::move(c));
  return all;
}

class DecodeRules : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeRules, ConvertsToThePixelsTheFileMeans) {
  const DecodeCase& c = GetParam();
  tooltest::ScratchDir dir;
  const std::string in = dir.path("in.xwd");
  tooltest::writeFile(in, c.file);
  const tooltest::ToolRun run = tooltest::runTool({"convert", in, dir.path("out.png")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::string warnings;
  for (const std::string& w : c.warnings)
    warnings += "xwdtool: warning: " + in + ": " + w + "\n";
  EXPECT_EQ(run.err, warnings);
  xwdpicture::RgbImage have;
  ASSERT_STATUS(xwdtool::readPng(dir.path("out.png").c_str(), &have, nullptr), statusOk);
  EXPECT_EQ(tooltest::firstDifference(have, c.want), "");
}

INSTANTIATE_TEST_SUITE_P(Table, DecodeRules, testing::ValuesIn(decodeCases()),
                         testsupport::CaseName());

struct RefusedCase {
  const char* name;
  X11Fields fields;
  const char* reason;  // the words of the message that name the fields at fault
  // The module's own refusals keep its status; X's rules have theirs.
  const char* status = "inconsistent header (-105)";
};

std::vector<RefusedCase> refusedCases() {
  const X11Fields grey8 = zPixmap(8, 8, 4, 2, 4, 0);
  const X11Fields true16 = zPixmap(16, 16, 4, 2, 8, 4);
  X11Fields bpp12 = zPixmap(12, 12, 4, 2, 6, 0), depth0 = grey8, deep = grey8, bitmap8 = grey8;
  depth0.pixmap_depth = 0;
  deep.pixmap_depth = 16;
  bitmap8.pixmap_format = 0;
  X11Fields planeRow = xyPixmap(8, 4, 0), order2 = grey8, class6 = grey8,
            unit24 = xyBitmap(40, 6, 24, 8);
  planeRow.pixmap_width = 40;
  planeRow.bytes_per_line = 4;
  order2.byte_order = 2;
  class6.visual_class = 6;
  unit24.byte_order = 0;
  X11Fields halfUnits = withOrders(xyBitmap(40, 6, 32, 16), 0, 1);
  X11Fields wideColormap = zPixmap(24, 32, 4, 2, 16, 3), tooMany = grey8;
  wideColormap.ncolors = 2;
  tooMany.ncolors = 70000;
  return {
      {"bits_per_pixel_12", bpp12,
       "bits_per_pixel 12 is not a size X stores ZPixmap pixels in (1, 4, 8, 16, 24 or 32)"},
      {"depth_0", depth0, "pixmap_depth 0 does not fit in bits_per_pixel 8"},
      {"depth_above_bits_per_pixel", deep, "pixmap_depth 16 does not fit in bits_per_pixel 8"},
      {"rows_too_short", zPixmap(8, 8, 64, 2, 8, 0),
       "bytes_per_line 8 cannot hold 64 pixels of 8 bits"},
      {"XYBitmap_of_depth_8", bitmap8, "an XYBitmap of pixmap_depth 8: a bitmap has 1 bit a pixel"},
      {"XYPixmap_row_not_the_plane_row", planeRow,
       "bytes_per_line 4 cannot hold an XYPixmap plane row of 40 pixels"},
      {"byte_order_2", order2, "byte_order 2 is neither LSBFirst (0) nor MSBFirst (1)"},
      {"visual_class_6", class6, "visual_class 6 is not one X has (0 to 5)"},
      {"mask_partly_0", withMasks(true16, 0xF800, 0, 0x1F),
       "green_mask is 0 beside masks that are not"},
      {"mask_not_one_run", withMasks(true16, 0xF00F, 0x07E0, 0x0010),
       "red_mask 0xf00f is not one run of bits"},
      {"mask_above_depth", withMasks(true16, 0xF0000, 0x07E0, 0x001F),
       "red_mask 0xf0000 reaches above pixmap_depth 16"},
      {"mask_wider_than_16_bits", withMasks(zPixmap(24, 32, 4, 2, 16, 4), 0xFFFF80, 0x70, 0x0F),
       "red_mask 0xffff80 is wider than 16 bits"},
      {"masks_overlap", withMasks(true16, 0xF800, 0x0FE0, 0x001F), "overlap"},
      {"TrueColor_without_masks_at_depth_2", zPixmap(2, 8, 4, 2, 4, 4),
       "a TrueColor pixel of pixmap_depth 2 without masks has no room for three channels"},
      {"colormap_for_24_bit_pixels", wideColormap,
       "a PseudoColor colormap (ncolors 2) for pixmap_depth 24: colormaps are looked up for up to "
       "16 "
       "bits"},
      {"ncolors_above_65536", tooMany, "ncolors 70000 is more than a colormap holds (65536)",
       "bad format (-9)"},
      {"bitmap_unit_24_with_orders_apart", unit24, "bitmap_unit 24 is not 8, 16 or 32"},
      {"rows_not_whole_units", halfUnits,
       "bytes_per_line 6 does not hold the whole 32-bit units of 40 pixels"},
  };
}

class RefusedHeader : public testing::TestWithParam<RefusedCase> {};

// The message names the fields that contradict each other; exit 1 and no
// output, as for any file that cannot be read.
TEST_P(RefusedHeader, NamesItsReason) {
  const RefusedCase& c = GetParam();
  X11Fields f = c.fields;
  const uint32_t colours = f.ncolors;
  const uint64_t data =
      uint64_t(f.bytes_per_line) * f.pixmap_height * (f.pixmap_format == 1 ? f.pixmap_depth : 1);
  Bytes file = testdump::x11Header(f);
  if (colours <= 256)
    file.resize(file.size() + 12 * colours + data, 0);
  tooltest::ScratchDir dir;
  const std::string in = dir.path("in.xwd");
  tooltest::writeFile(in, file);
  const auto run = tooltest::runTool({"convert", in, dir.path("out.png")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err.rfind("xwdtool: " + in + ": cannot show its pixels: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(std::string(": ") + c.status + "\n"), std::string::npos) << run.err;
  EXPECT_EQ(dir.names(), std::vector<std::string>{"in.xwd"});
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedHeader, testing::ValuesIn(refusedCases()),
                         testsupport::CaseName());

}  // namespace
