// Loading version 7 files: palette choice, the order of host calls, byte and
// bit reordering of rows, the plane layout and every failure of the reader.
#include <gtest/gtest.h>

#include <algorithm>

#include "case_names.h"
#include "expect_status.h"
#include "load_harness.h"

namespace {

using testsupport::PrintTo;

using loadtest::counting;
using loadtest::dumpFile;
using loadtest::LoadTest;
using loadtest::readerTrace;
using testdump::X11Fields;
using Strings = std::vector<std::string>;

using LoadX11Test = LoadTest;

std::vector<uint8_t> x11File(const X11Fields& f, const std::vector<std::vector<uint8_t>>& colors,
                             const std::vector<uint8_t>& data) {
  return dumpFile(testdump::x11Header(f), colors, data);
}

std::vector<std::vector<uint8_t>> greyColors(uint32_t count) {
  std::vector<std::vector<uint8_t>> colors;
  for (uint32_t k = 0; k < count; ++k)
    colors.push_back(
        testdump::x11ColorBig(k, uint16_t(k * 0x101), uint16_t(k * 0x101), uint16_t(k * 0x101)));
  return colors;
}

// The whole conversation of a colormapped 8-bit ZPixmap whose header is
// longer than 100 bytes: colormap at header_size, image right after it,
// the palette released last.
TEST_F(LoadX11Test, ColormappedZPixmapCallsTheHostInOrder) {
  X11Fields f{.header_size = 120, .ncolors = 2};
  std::vector<uint8_t> bytes = x11File(f, greyColors(2), counting(8, 0x40));
  ASSERT_EQ(bytes.size(), 152u);  // image at 120 + 2 x 12 = 144
  ASSERT_STATUS(run(bytes, 4), statusOk);
  EXPECT_EQ(readerTrace(),
            (Strings{"alloc#3(2x12)", "seek(120)", "read(12)", "alloc#4(1x12)", "free#4",
                     "read(12)", "alloc#5(1x12)", "free#5", "colors(256)=P1", "setPalette(P1,256)",
                     "seek(144)", "alloc#6(1x4)", "read(4)", "row0/27", "read(4)", "row1/2B",
                     "free#3", "free#6", "freePalette(P1)"}));
  EXPECT_EQ(rows(), (Strings{"40 41 42 43", "44 45 46 47"}));
  for (const fake::Call& call : fake::kernel().calls)
    if (call.service == fake::Service::alloc || call.service == fake::Service::free ||
        call.service == fake::Service::freePalette) {
      EXPECT_GT(call.line, 0);
      EXPECT_TRUE(call.sourceFile == u"src/fileformats/c/xwd/common/xwdtools" ||
                  call.sourceFile == u"src/fileformats/c/xwd/common/xwd");
    }
}

TEST_F(LoadX11Test, PaletteQuadsComeFromTheHighBytesWhateverThePixel) {
  X11Fields f{.ncolors = 16};  // fewer than the 256 of depth 8: the rest are black
  std::vector<std::vector<uint8_t>> colors = greyColors(16);
  colors[0] = testdump::x11ColorBig(0xDEAD, 0x1234, 0xFF00, 0x00FF);
  colors[15] = testdump::x11ColorBig(0, 0xAB01, 0xCD02, 0xEF03);
  ASSERT_STATUS(run(x11File(f, colors, counting(8)), 4), statusOk);
  std::vector<fake::Call> made = fake::callsOf(fake::Service::paletteFromColors);
  ASSERT_EQ(made.size(), 1u);
  ASSERT_EQ(made[0].colors.size(), 256u);
  auto quad = [&](size_t k) {
    const ColorQuad& q = made[0].colors[k];
    return testdump::hex({q.blue, q.green, q.red, q.reserved});
  };
  EXPECT_EQ(quad(0), "00 FF 12 00");
  EXPECT_EQ(quad(1), "01 01 01 00");
  EXPECT_EQ(quad(15), "EF CD AB 00");
  for (size_t k = 16; k < 256; ++k)
    EXPECT_EQ(quad(k), "00 00 00 00") << k;
  EXPECT_EQ(fake::kernel().bitmapPalettes[&bitmap].count, 256);
}

// Which palette service runs, with what, and what the bitmap is told.
struct PaletteCase {
  const char* name;
  X11Fields fields;
  uint32_t ncolors;
  Strings want;  // palette calls of the trace
};
const PaletteCase paletteCases[] = {
    {"XYBitmapIsTwoGreysWhateverTheColormap",
     {.pixmap_format = 0, .pixmap_depth = 1, .bits_per_pixel = 1},
     2,
     {"grey(1)=P1", "setPalette(P1,2)", "freePalette(P1)"}},
    {"XYBitmapOfDepth8StillOneBitGrey",
     {.pixmap_format = 0, .visual_class = 4},
     0,
     {"grey(1)=P1", "setPalette(P1,256)", "freePalette(P1)"}},
    {"StaticGrayAtBitsPerPixel",
     {.visual_class = 0},
     0,
     {"grey(8)=P1", "setPalette(P1,256)", "freePalette(P1)"}},
    // Made for bits_per_pixel, counted for pixmap_depth: not reconciled.
    {"GrayScaleDepth4At8Bits",
     {.pixmap_depth = 4, .visual_class = 1},
     0,
     {"grey(8)=P1", "setPalette(P1,16)", "freePalette(P1)"}},
    {"StaticColorIsFixed",
     {.visual_class = 2},
     0,
     {"fixed(8)=P1", "setPalette(P1,256)", "freePalette(P1)"}},
    {"PseudoColorDepth1",
     {.pixmap_depth = 1, .bits_per_pixel = 1, .visual_class = 3},
     0,
     {"fixed(1)=P1", "setPalette(P1,2)", "freePalette(P1)"}},
    {"TrueColor24HasNoPalette",
     {.pixmap_depth = 24, .bits_per_pixel = 32, .visual_class = 4},
     0,
     {"setPalette(none,0)"}},
    {"DirectColorHasNoPalette", {.visual_class = 5}, 0, {"setPalette(none,256)"}},
    {"VisualClass9HasNoPalette", {.visual_class = 9}, 0, {"setPalette(none,256)"}},
    // A 24-bit dump carries 256 entries that make no palette entry.
    {"Depth24ColormapGivesNoColours",
     {.pixmap_depth = 24, .bits_per_pixel = 32, .visual_class = 4},
     256,
     {"colors(0)=P1", "setPalette(P1,0)", "freePalette(P1)"}},
    {"Depth4ColormapGivesSixteen",
     {.pixmap_depth = 4, .bits_per_pixel = 4},
     20,
     {"colors(16)=P1", "setPalette(P1,16)", "freePalette(P1)"}},
};

class LoadX11PaletteTest : public LoadTest, public testing::WithParamInterface<PaletteCase> {};

TEST_P(LoadX11PaletteTest, ChoosesThePaletteAsTheHeaderSays) {
  X11Fields f = GetParam().fields;
  f.ncolors = GetParam().ncolors;
  ASSERT_STATUS(run(x11File(f, greyColors(f.ncolors), std::vector<uint8_t>(64)), 4), statusOk);
  Strings palettes =
      loadtest::only(readerTrace(), {"grey", "fixed", "colors", "setPalette", "freePalette"});
  EXPECT_EQ(palettes, GetParam().want);
  // The bitmap has its palette before the first row.
  Strings calls = readerTrace();
  auto set = std::find_if(calls.begin(), calls.end(),
                          [](const std::string& c) { return c.rfind("setPalette", 0) == 0; });
  auto row = std::find(calls.begin(), calls.end(), "row0/27");
  EXPECT_LT(set - calls.begin(), row - calls.begin());
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadX11PaletteTest, testing::ValuesIn(paletteCases),
                         testsupport::CaseName());

// XYBitmap rows with byte_order MSBFirst are reordered unit by unit, then
// exchanged at the end by unit less pad.
struct ReorderCase {
  const char* name;
  uint32_t unit, pad, length, byteOrder;
  Status want;
  std::string row;  // the row delivered, when want is statusOk
};
const ReorderCase reorderCases[] = {
    {"Unit8", 8, 32, 8, 1, statusOk, "00 01 02 03 04 05 06 07"},
    {"Unit16Pad8", 16, 8, 8, 1, statusOk, "01 00 03 02 05 04 06 07"},
    {"Unit16Pad16", 16, 16, 8, 1, statusOk, "01 00 03 02 05 04 06 07"},
    {"Unit16Pad32", 16, 32, 8, 1, statusBadFormat, ""},
    {"Unit32Pad8", 32, 8, 8, 1, statusOk, "03 02 01 00 06 05 04 07"},
    {"Unit32Pad16", 32, 16, 8, 1, statusOk, "03 02 01 00 05 04 06 07"},
    {"Unit32Pad32", 32, 32, 8, 1, statusOk, "03 02 01 00 04 05 06 07"},
    {"Unit24", 24, 8, 8, 1, statusBadFormat, ""},
    {"Unit64", 64, 8, 8, 1, statusBadFormat, ""},
    {"TwelveBytesUnit32Pad32", 32, 32, 12, 1, statusOk, "03 02 01 00 07 06 05 04 08 09 0A 0B"},
    {"OneUnitUnit32Pad32", 32, 32, 4, 1, statusOk, "00 01 02 03"},
    {"OneUnitUnit32Pad8", 32, 8, 4, 1, statusOk, "02 01 00 03"},
    {"SixBytesUnit32Pad16", 32, 16, 6, 1, statusOk, "03 02 00 01 04 05"},
    // Rows too short for the end exchange stay as read.
    {"TwoBytesUnit32Pad8", 32, 8, 2, 1, statusOk, "00 01"},
    {"ThreeBytesUnit32Pad16", 32, 16, 3, 1, statusOk, "00 01 02"},
    {"OneUnitOf24Pad8", 24, 8, 3, 1, statusOk, "00 01 02"},
    {"OneByteUnit16Pad8", 16, 8, 1, 1, statusOk, "00"},
    // Only MSBFirst reorders.
    {"Unit24LsbFirstLoadsAsRead", 24, 8, 8, 0, statusOk, "00 01 02 03 04 05 06 07"},
    {"Unit32LsbFirstLoadsAsRead", 32, 8, 8, 0, statusOk, "00 01 02 03 04 05 06 07"},
};

class LoadX11ReorderTest : public LoadTest, public testing::WithParamInterface<ReorderCase> {};

TEST_P(LoadX11ReorderTest, ReordersTheRowAsTheTableSays) {
  const ReorderCase& c = GetParam();
  X11Fields f{.pixmap_format = 0,
              .pixmap_depth = 1,
              .pixmap_width = c.length * 8,
              .byte_order = c.byteOrder,
              .bitmap_unit = c.unit,
              .bitmap_bit_order = 1,
              .bitmap_pad = c.pad,
              .bits_per_pixel = 1,
              .bytes_per_line = c.length};
  Status status =
      run(x11File(f, {}, dumpFile(counting(c.length), {}, counting(c.length))), c.length);
  ASSERT_STATUS(status, c.want);
  if (c.want == statusOk) {
    EXPECT_EQ(rows(), (Strings{c.row, c.row}));
  } else {
    // Refused on the first row, after its read, before any delivery.
    EXPECT_TRUE(sink.rows.empty());
    EXPECT_EQ(fake::kernel().readCalls, 4u);  // eight bytes sniffed, header, one row
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadX11ReorderTest, testing::ValuesIn(reorderCases),
                         testsupport::CaseName());

// Bits are reversed where a pixel is one bit; a 4-bit LSBFirst ZPixmap has its
// nibbles exchanged; wider pixels arrive as stored.
struct BitsCase {
  const char* name;
  uint32_t format, bitsPerPixel, byteOrder, bitOrder;
  std::string want;  // the delivered form of 01 12 F0 AB
};
const BitsCase bitsCases[] = {
    {"Z8LsbBitsAsStored", 2, 8, 0, 0, "01 12 F0 AB"},
    {"Z8MsbBitsAsStored", 2, 8, 1, 1, "01 12 F0 AB"},
    {"Z16LsbAsStored", 2, 16, 0, 0, "01 12 F0 AB"},
    {"Z24LsbAsStored", 2, 24, 0, 0, "01 12 F0 AB"},
    {"Z32LsbAsStored", 2, 32, 0, 0, "01 12 F0 AB"},
    {"Z1LsbBitsReversed", 2, 1, 0, 0, "80 48 0F D5"},
    {"Z1MsbBitsAsStored", 2, 1, 1, 1, "01 12 F0 AB"},
    {"Z4LsbBytesNibblesExchanged", 2, 4, 0, 0, "10 21 0F BA"},
    {"Z4LsbBytesMsbBitsNibblesExchanged", 2, 4, 0, 1, "10 21 0F BA"},
    {"Z4MsbBytesAsStored", 2, 4, 1, 0, "01 12 F0 AB"},
    {"XYBitmapLsbBitsReversed", 0, 1, 0, 0, "80 48 0F D5"},
    {"XYBitmapMsbBitsAsStored", 0, 1, 0, 1, "01 12 F0 AB"},
};

class LoadX11BitsTest : public LoadTest, public testing::WithParamInterface<BitsCase> {};

TEST_P(LoadX11BitsTest, ConvertsOnlyWherePixelsAreBits) {
  const BitsCase& c = GetParam();
  X11Fields f{.pixmap_format = c.format,
              .pixmap_height = 1,
              .byte_order = c.byteOrder,
              .bitmap_bit_order = c.bitOrder,
              .bits_per_pixel = c.bitsPerPixel};
  ASSERT_STATUS(run(x11File(f, {}, {0x01, 0x12, 0xF0, 0xAB}), 4), statusOk);
  EXPECT_EQ(rows(), Strings{c.want});
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadX11BitsTest, testing::ValuesIn(bitsCases),
                         testsupport::CaseName());

// An MSBFirst XYBitmap is byte-reordered first, then bit-reversed.
TEST_F(LoadX11Test, XYBitmapReordersBeforeReversingBits) {
  X11Fields f{.pixmap_format = 0,
              .pixmap_depth = 1,
              .pixmap_height = 1,
              .bitmap_unit = 16,
              .bitmap_bit_order = 0,
              .bitmap_pad = 16,
              .bytes_per_line = 4};
  ASSERT_STATUS(run(x11File(f, {}, {0x01, 0x12, 0xF0, 0xAB}), 4), statusOk);
  EXPECT_EQ(rows(), Strings{"48 80 0F D5"});
}

// Width 10, depth 2, height 3: plane rows of 4 bytes, each row's planes 12
// bytes apart, delivered rows of 2 x 4 bytes. The first plane in the file is
// each pixel's most significant bit.
TEST_F(LoadX11Test, PlaneLayoutSeeksEveryPlaneRowAndMergesFirstPlaneHigh) {
  X11Fields f{
      .pixmap_format = 1, .pixmap_depth = 2, .pixmap_width = 10, .pixmap_height = 3, .ncolors = 0};
  std::vector<uint8_t> data(24, 0);
  data[0] = 0x80;       // plane 0, row 0: pixel 0
  data[12] = 0x40;      // plane 1, row 0: pixel 1
  data[4] = 0xFF;       // plane 0, row 1: pixels 0 to 7
  data[16 + 1] = 0xC0;  // plane 1, row 1: pixels 8 and 9
  data[20] = 0x01;      // plane 1, row 2: pixel 7
  ASSERT_STATUS(run(x11File(f, {}, data), 8), statusOk);
  EXPECT_EQ(rows(), (Strings{"90 00 00 00 00 00 00 00", "AA AA 50 00 00 00 00 00",
                             "00 01 00 00 00 00 00 00"}));
  EXPECT_EQ(
      readerTrace(),
      (Strings{"fixed(8)=P1",  "setPalette(P1,0)", "seek(100)", "alloc#3(1x8)", "alloc#4(2x8)",
               "alloc#5(1x4)", "alloc#6(1x4)",     "seek(100)", "read(4)",      "seek(112)",
               "read(4)",      "row0/27",          "seek(104)", "read(4)",      "seek(116)",
               "read(4)",      "row1/23",          "seek(108)", "read(4)",      "seek(120)",
               "read(4)",      "row2/2B",          "free#3",    "free#5",       "free#6",
               "free#4",       "freePalette(P1)"}));
}

// With LSBFirst bit order each plane row's first pixel is in bit 0.
TEST_F(LoadX11Test, PlaneLayoutReversesLsbFirstPlaneRows) {
  X11Fields f{.pixmap_format = 1,
              .pixmap_depth = 2,
              .pixmap_width = 8,
              .pixmap_height = 1,
              .bitmap_bit_order = 0};
  std::vector<uint8_t> data(8, 0);
  data[0] = 0x01;  // plane 0 (high): pixel 0
  data[4] = 0x03;  // plane 1 (low): pixels 0 and 1
  ASSERT_STATUS(run(x11File(f, {}, data), 8), statusOk);
  EXPECT_EQ(rows(), Strings{"D0 00 00 00 00 00 00 00"});
}

// The largest plane count the merge takes still loads.
TEST_F(LoadX11Test, Depth255PlaneLayoutLoads) {
  X11Fields f{.pixmap_format = 1, .pixmap_depth = 255, .pixmap_width = 1, .pixmap_height = 1};
  std::vector<uint8_t> data(255 * 4, 0);
  data[0] = 0x80;  // plane 0, the most significant bit of pixel 0
  ASSERT_STATUS(run(x11File(f, {}, data), 255 * 4), statusOk);
  ASSERT_EQ(sink.rows.size(), 1u);
  EXPECT_EQ(sink.rows[0][0], 0x80);
  EXPECT_EQ(sink.rows[0][1], 0x00);
}

// Every row of the reader's failure table, with what each leaves behind.
struct FailureCase {
  const char* name;
  X11Fields fields;
  uint32_t ncolors;
  size_t dataBytes;  // image bytes in the file (counting from 0)
  void (*fault)(fake::Faults&);
  int32_t failAtRow;
  Status want;
  size_t rowsDelivered;
  Strings tail;  // the last calls of the reader
};
X11Fields x11ZRows(uint32_t height) {
  return {.pixmap_height = height};
}
X11Fields x11Planes(uint32_t height) {
  return {.pixmap_format = 1, .pixmap_depth = 2, .pixmap_height = height};
}

const FailureCase failureCases[] = {
    {"NoMemoryForColormap",
     x11ZRows(2),
     2,
     8,
     [](fake::Faults& x) { x.failAllocAt = 3; },
     -1,
     statusNoMemory,
     0,
     {"alloc(2x12)=null"}},
    {"ColormapCut",
     x11ZRows(2),
     2,
     0,
     [](fake::Faults& x) { x.shortReadAt = 5; },
     -1,
     statusReadFailed,
     0,
     {"read(12)=0", "free#3"}},
    {"ColormapEntryConversionFails",
     x11ZRows(2),
     2,
     8,
     [](fake::Faults& x) { x.failAllocAt = 5; },
     -1,
     statusNoMemory,
     0,
     {"alloc(1x12)=null", "free#3"}},
    {"NullColoursPalette",
     x11ZRows(2),
     2,
     8,
     [](fake::Faults& x) { x.nullColorsPalette = true; },
     -1,
     statusBadFormat,
     0,
     {"colors(256)=none", "free#3"}},
    {"NullFixedPalette",
     x11ZRows(2),
     0,
     8,
     [](fake::Faults& x) { x.nullFixedPalette = true; },
     -1,
     statusBadFormat,
     0,
     {"fixed(8)=none"}},
    {"NullGreyPalette",
     {.pixmap_format = 0},
     0,
     8,
     [](fake::Faults& x) { x.nullGreyPalette = true; },
     -1,
     statusBadFormat,
     0,
     {"grey(1)=none"}},
    {"NoMemoryForRowBuffer",
     x11ZRows(2),
     2,
     8,
     [](fake::Faults& x) { x.failAllocAt = 6; },
     -1,
     statusNoMemory,
     0,
     {"alloc(1x4)=null", "free#3", "freePalette(P1)"}},
    // The file ends inside row 7.
    {"CutInsideRow7",
     x11ZRows(9),
     2,
     30,
     nullptr,
     -1,
     statusReadFailed,
     7,
     {"read(4)=2", "free#3", "free#6", "freePalette(P1)"}},
    {"CallbackStopsAtRow5",
     x11ZRows(9),
     2,
     36,
     nullptr,
     5,
     0,
     6,
     {"row5/23", "free#3", "free#6", "freePalette(P1)"}},
    {"NoMemoryForMergedRow",
     x11Planes(2),
     0,
     16,
     [](fake::Faults& x) { x.failAllocAt = 3; },
     -1,
     statusNoMemory,
     0,
     {"alloc(1x8)=null", "freePalette(P1)"}},
    {"NoMemoryForPlaneList",
     x11Planes(2),
     0,
     16,
     [](fake::Faults& x) { x.failAllocAt = 4; },
     -1,
     statusNoMemory,
     0,
     {"alloc(2x8)=null", "free#3", "freePalette(P1)"}},
    {"NoMemoryForSecondPlaneRow",
     x11Planes(2),
     0,
     16,
     [](fake::Faults& x) { x.failAllocAt = 6; },
     -1,
     statusNoMemory,
     0,
     {"alloc(1x4)=null", "free#3", "free#5", "free#4", "freePalette(P1)"}},
    // Plane 1 ends inside row 1: row 0 stands, row 1 is never merged.
    {"PlaneCutInRow1",
     x11Planes(2),
     0,
     14,
     nullptr,
     -1,
     statusReadFailed,
     1,
     {"read(4)=2", "free#3", "free#5", "free#6", "free#4", "freePalette(P1)"}},
    {"PlaneCallbackStops",
     x11Planes(3),
     0,
     24,
     nullptr,
     1,
     0,
     2,
     {"row1/23", "free#3", "free#5", "free#6", "free#4", "freePalette(P1)"}},
};

class LoadX11FailureTest : public LoadTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(LoadX11FailureTest, ReleasesWhatWasHeldInOrder) {
  const FailureCase& c = GetParam();
  X11Fields f = c.fields;
  f.ncolors = c.ncolors;
  if (c.fault)
    c.fault(fake::kernel().faults);
  failAtRow = c.failAtRow;
  std::vector<uint8_t> data = counting(c.dataBytes);
  ASSERT_STATUS(run(x11File(f, greyColors(c.ncolors), data), 4), c.want);
  EXPECT_EQ(sink.rows.size(), c.rowsDelivered);
  Strings calls = readerTrace();
  ASSERT_GE(calls.size(), c.tail.size());
  EXPECT_EQ(Strings(calls.end() - long(c.tail.size()), calls.end()), c.tail);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadX11FailureTest, testing::ValuesIn(failureCases),
                         testsupport::CaseName());

}  // namespace
