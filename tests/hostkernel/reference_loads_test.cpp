// Loads through the reference host kernel, checked pixel by pixel: the rows
// the bitmap stores and the palette copy it keeps, for each layout whose
// bytes the readers rearrange. Expected rows are worked out by hand from the
// file bytes, not by the readers' own conversions.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dump_bytes.h"
#include "expect_status.h"
#include "host_test_support.h"
#include "module_under_test.h"
#include "xwdhost/host_kernel_reference.h"

namespace {

using bytes = std::vector<uint8_t>;

struct Quad {
  uint8_t blue, green, red;
};

struct ReferenceLoad {
  const char* what;
  bytes file;
  int32_t width, height, bitsPerPixel;
  int32_t rowBytes;          // length of every delivered row
  bytes rows;                // all rows, first row first
  int32_t entryCount;        // what the bitmap is told
  std::vector<Quad> colors;  // the colours of the palette copy
};

std::vector<Quad> greys(int levels) {
  std::vector<Quad> out;
  for (int i = 0; i < levels; ++i) {
    const uint8_t v = uint8_t(255 * i / (levels - 1));
    out.push_back({v, v, v});
  }
  return out;
}

bytes concat(std::initializer_list<bytes> parts) {
  bytes out;
  for (const bytes& part : parts)
    testdump::append(out, part);
  return out;
}

bytes zeros(size_t count) {
  return bytes(count, 0);
}

// An LSBFirst x86-style 8-bit ZPixmap: its big-endian colormap is converted
// although byte_order is 0, and its bytes are indices, not bits, so they
// arrive as stored whatever bitmap_bit_order says.
ReferenceLoad zPixmap8WithColormap() {
  testdump::X11Fields f{.byte_order = 0,
                        .bitmap_unit = 32,
                        .bitmap_bit_order = 0,
                        .bitmap_pad = 32,
                        .colormap_entries = 3,
                        .ncolors = 3};
  const bytes pixels = {0x49, 0x01, 0x12, 0x02, 0x00, 0x80, 0x02, 0x01};
  std::vector<Quad> colors(256, Quad{0, 0, 0});
  colors[0] = {0x33, 0x22, 0x11};
  colors[1] = {0x00, 0x80, 0xFF};
  colors[2] = {0xAB, 0x00, 0x00};
  return {"version 7 ZPixmap, 8 bits, colormap, LSBFirst",
          concat({testdump::x11Header(f), testdump::x11ColorBig(0, 0x1100, 0x2200, 0x3300),
                  testdump::x11ColorBig(1, 0xFF00, 0x8000, 0x0000),
                  testdump::x11ColorBig(2, 0x0000, 0x0000, 0xABCD), pixels}),
          4,
          2,
          8,
          4,
          pixels,
          256,
          colors};
}

// 32-bit units stored MSBFirst with LSBFirst bits: each unit but the one that
// ends the row has its bytes reversed, then every byte its bits.
ReferenceLoad xyBitmapUnit32() {
  testdump::X11Fields f{.pixmap_format = 0,
                        .pixmap_depth = 1,
                        .pixmap_width = 90,
                        .bitmap_unit = 32,
                        .bitmap_bit_order = 0,
                        .bitmap_pad = 32,
                        .bits_per_pixel = 1,
                        .bytes_per_line = 12,
                        .visual_class = 0};
  const bytes stored = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0xF0, 0x0F, 0x55, 0xAA,
                        0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB};
  const bytes rows = {0x10, 0x20, 0x40, 0x80, 0x01, 0x02, 0x04, 0x08, 0x0F, 0xF0, 0xAA, 0x55,
                      0xCC, 0x44, 0x88, 0x00, 0xEE, 0x66, 0xAA, 0x22, 0x11, 0x99, 0x55, 0xDD};
  return {"version 7 XYBitmap, unit 32, MSBFirst bytes, LSBFirst bits",
          concat({testdump::x11Header(f), stored}),
          90,
          2,
          1,
          12,
          rows,
          2,
          greys(2)};
}

// Four planes of 8 x 2 pixels, the first plane in the file the most
// significant bit. Row 0 holds the pixels 8 4 2 1 F 0 9 6, row 1 0 to 7.
ReferenceLoad xyPixmap4(uint32_t bitOrder) {
  testdump::X11Fields f{.header_size = 108,  // the planes start after the longer header
                        .pixmap_format = 1,
                        .pixmap_depth = 4,
                        .pixmap_width = 8,
                        .bitmap_unit = 32,
                        .bitmap_bit_order = bitOrder,
                        .bitmap_pad = 32,
                        .bits_per_pixel = 4,
                        .bytes_per_line = 4,  // a plane row, padded to bitmap_pad
                        .visual_class = 0};
  // Plane rows in file order (plane 0 row 0, plane 0 row 1, plane 1 row 0, ...);
  // with LSBFirst bits each byte holds its first pixel in bit 0.
  const bytes msbFirst = {0x8A, 0x00, 0x49, 0x0F, 0x29, 0x33, 0x1A, 0x55};
  const bytes lsbFirst = {0x51, 0x00, 0x92, 0xF0, 0x94, 0xCC, 0x58, 0xAA};
  bytes file = testdump::x11Header(f);
  for (uint8_t first : bitOrder == 1 ? msbFirst : lsbFirst)
    testdump::append(file, {first, 0, 0, 0});
  const bytes rows =
      concat({{0x84, 0x21, 0xF0, 0x96}, zeros(12), {0x01, 0x23, 0x45, 0x67}, zeros(12)});
  return {bitOrder == 1 ? "version 7 XYPixmap, depth 4, MSBFirst bits"
                        : "version 7 XYPixmap, depth 4, LSBFirst bits",
          file,
          8,
          2,
          4,
          16,
          rows,
          16,
          greys(16)};
}

// Rows passed on as stored; the palette takes exactly the file's entries.
ReferenceLoad zFormat4WithColormap() {
  testdump::X10Fields f{
      .header_size = 44, .display_planes = 4, .pixmap_width = 8, .window_ncolors = 3};
  const bytes rows = {0x01, 0x23, 0x45, 0x67, 0x76, 0x54, 0x32, 0x10};
  return {"version 6 ZFormat, 4 planes, colormap",
          concat({testdump::x10Header(f), testdump::x10ColorBig(0, 0x1234, 0x5678, 0x9ABC),
                  testdump::x10ColorBig(1, 0xFF00, 0x0000, 0x0000),
                  testdump::x10ColorBig(2, 0x00FF, 0x8080, 0xFE01), rows}),
          8,
          2,
          4,
          4,
          rows,
          3,
          {{0x9A, 0x56, 0x12}, {0x00, 0x00, 0xFF}, {0xFE, 0x80, 0x00}}};
}

// Two planes of 10 x 3 pixels, the last plane the most significant bit,
// merged into rows of (10 x 2 + 31) / 32 x 4 = 4 bytes. Row 0 holds the
// pixels 3 2 1 0 3 3 0 1 2 3, row 1 all 1, row 2 all 2.
ReferenceLoad xyFormat2() {
  testdump::X10Fields f{.display_type = 1,
                        .display_planes = 2,
                        .pixmap_format = 0,
                        .pixmap_width = 10,
                        .pixmap_height = 3};
  const bytes planes = {0xAD, 0x40, 0, 0, 0xFF, 0xC0, 0, 0, 0x00, 0x00, 0, 0,   // plane 0
                        0xCC, 0xC0, 0, 0, 0x00, 0x00, 0, 0, 0xFF, 0xC0, 0, 0};  // plane 1
  const bytes rows = {0xE4, 0xF1, 0xB0, 0x00, 0x55, 0x55, 0x50, 0x00, 0xAA, 0xAA, 0xA0, 0x00};
  return {"version 6 XYFormat, 2 planes",
          concat({testdump::x10Header(f), planes}),
          10,
          3,
          2,
          4,
          rows,
          0,
          greys(4)};
}

TEST(ReferenceLoads, DecodedRowsAndPaletteReachTheBitmap) {
  const ReferenceLoad cases[] = {zPixmap8WithColormap(), xyBitmapUnit32(),       xyPixmap4(1),
                                 xyPixmap4(0),           zFormat4WithColormap(), xyFormat2()};
  hosttest::TempDir dir;
  for (const ReferenceLoad& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = dir.file("load.xwd");
    hosttest::writeFile(name, c.file);

    HostBitmap* bitmap = nullptr;
    ASSERT_STATUS(xwdHostBitmapCreate(c.width, c.height, c.bitsPerPixel, c.rowBytes, &bitmap),
                  statusOk);
    LoadRequest request;
    ASSERT_STATUS(xwdHostLoadRequestInit(&request, name.c_str(), bitmap, xwdHostStoreRow,
                                         uint64_t(c.rowBytes), 0),
                  statusOk);
    EXPECT_STATUS(testmodule::module().load(&request), statusOk);

    const uint8_t* pixels = xwdHostBitmapPixels(bitmap);
    EXPECT_EQ(testdump::hex(bytes(pixels, pixels + c.rows.size())), testdump::hex(c.rows));

    XwdHostPaletteCopy palette;
    ASSERT_STATUS(xwdHostBitmapPalette(bitmap, &palette), statusOk);
    EXPECT_EQ(palette.hasPalette, 1);
    EXPECT_EQ(palette.entryCount, c.entryCount);
    ASSERT_EQ(palette.colorCount, int32_t(c.colors.size()));
    for (size_t i = 0; i < c.colors.size(); ++i) {
      EXPECT_EQ(palette.colors[i].blue, c.colors[i].blue) << "colour " << i;
      EXPECT_EQ(palette.colors[i].green, c.colors[i].green) << "colour " << i;
      EXPECT_EQ(palette.colors[i].red, c.colors[i].red) << "colour " << i;
    }
    EXPECT_STATUS(xwdHostBitmapDestroy(bitmap), statusOk);
  }
}

}  // namespace
