// Loading version 6 files: the palette given and released at once, rows of
// (width x planes + 31) / 32 x 4 bytes in both layouts, cut files reported,
// and every failure of the reader.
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
using testdump::X10Fields;
using Strings = std::vector<std::string>;

using LoadX10Test = LoadTest;

std::vector<uint8_t> x10File(const X10Fields& f, const std::vector<std::vector<uint8_t>>& colors,
                             const std::vector<uint8_t>& data) {
  return dumpFile(testdump::x10Header(f), colors, data);
}

std::vector<std::vector<uint8_t>> x10Colors(int count) {
  std::vector<std::vector<uint8_t>> colors;
  for (int k = 0; k < count; ++k)
    colors.push_back(
        testdump::x10ColorBig(uint16_t(k), uint16_t(k << 8), uint16_t(k << 8), uint16_t(k << 8)));
  return colors;
}

// Sixteen entries at 40 to 167, the image from 168; the palette is given to
// the bitmap and released before the image is touched.
TEST_F(LoadX10Test, ColormappedZFormatCallsTheHostInOrder) {
  X10Fields f{.window_ncolors = 16};
  ASSERT_STATUS(run(x10File(f, x10Colors(16), counting(8, 0x90)), 4), statusOk);
  Strings calls = readerTrace();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[0], "alloc#3(16x8)");
  EXPECT_EQ(calls[1], "seek(40)");
  EXPECT_EQ(loadtest::only(calls, {"read(8)"}).size(), 16u);
  Strings afterColormap(calls.end() - 11, calls.end());
  EXPECT_EQ(afterColormap, (Strings{"colors(16)=P1", "setPalette(P1,16)", "freePalette(P1)",
                                    "seek(168)", "alloc#20(1x4)", "read(4)", "row0/27", "read(4)",
                                    "row1/2B", "free#3", "free#20"}))
      << testing::PrintToString(calls);
  EXPECT_EQ(rows(), (Strings{"90 91 92 93", "94 95 96 97"}));
}

TEST_F(LoadX10Test, QuadsTakeTheHighByteOfEachComponent) {
  X10Fields f{.window_ncolors = 2};
  std::vector<std::vector<uint8_t>> colors = {
      {0x00, 0x07, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC},
      // As this module's own writer stores an entry: little-endian.
      {0x01, 0x00, 0x33, 0x00, 0x22, 0x00, 0x11, 0x00}};
  ASSERT_STATUS(run(x10File(f, colors, counting(8)), 4), statusOk);
  std::vector<fake::Call> made = fake::callsOf(fake::Service::paletteFromColors);
  ASSERT_EQ(made.size(), 1u);
  ASSERT_EQ(made[0].colors.size(), 2u);
  auto quad = [&](size_t k) {
    const ColorQuad& q = made[0].colors[k];
    return testdump::hex({q.blue, q.green, q.red, q.reserved});
  };
  EXPECT_EQ(quad(0), "9A 56 12 00");
  EXPECT_EQ(quad(1), "11 22 33 00");
}

struct PaletteCase {
  const char* name;
  int32_t displayType;
  int16_t ncolors;
  Status want;
  Strings palette;  // palette calls of the trace
};
const PaletteCase paletteCases[] = {
    {"Type0Grey", 0, 0, statusOk, {"grey(8)=P1", "setPalette(P1,0)", "freePalette(P1)"}},
    {"Type1Grey", 1, 0, statusOk, {"grey(8)=P1", "setPalette(P1,0)", "freePalette(P1)"}},
    {"Type2Fixed", 2, 0, statusOk, {"fixed(8)=P1", "setPalette(P1,0)", "freePalette(P1)"}},
    {"Type3Fixed", 3, 0, statusOk, {"fixed(8)=P1", "setPalette(P1,0)", "freePalette(P1)"}},
    {"Type4Refused", 4, 0, statusBadFormat, {}},
    {"NegativeTypeRefused", -1, 0, statusBadFormat, {}},
    // A negative count is a file without colormap.
    {"NegativeCountUsesTheType",
     1,
     -3,
     statusOk,
     {"grey(8)=P1", "setPalette(P1,0)", "freePalette(P1)"}},
    {"NegativeCountOddTypeRefused", 7, -3, statusBadFormat, {}},
    // With a colormap the type is not consulted.
    {"ColormapOverridesType",
     4,
     3,
     statusOk,
     {"colors(3)=P1", "setPalette(P1,3)", "freePalette(P1)"}},
};

class LoadX10PaletteTest : public LoadTest, public testing::WithParamInterface<PaletteCase> {};

TEST_P(LoadX10PaletteTest, ChoosesAndReleasesThePaletteBeforeTheImage) {
  const PaletteCase& c = GetParam();
  X10Fields f{.display_type = c.displayType, .window_ncolors = c.ncolors};
  ASSERT_STATUS(run(x10File(f, x10Colors(c.ncolors > 0 ? c.ncolors : 0), counting(8)), 4), c.want);
  Strings calls = readerTrace();
  EXPECT_EQ(loadtest::only(calls, {"grey", "fixed", "colors", "setPalette", "freePalette"}),
            c.palette);
  if (c.want != statusOk) {
    EXPECT_EQ(calls, c.palette) << "something was held or read";
    return;
  }
  // Without a colormap nothing is allocated before the palette.
  if (c.ncolors <= 0) {
    EXPECT_EQ(calls.front(), c.palette.front());
  }
  // The image starts right after the colormap, and only after the release.
  auto release = std::find(calls.begin(), calls.end(), "freePalette(P1)");
  ASSERT_NE(release, calls.end());
  std::string seek = "seek(" + std::to_string(40 + 8 * (c.ncolors > 0 ? c.ncolors : 0)) + ")";
  EXPECT_EQ(*(release + 1), seek);
  EXPECT_EQ(rows(), (Strings{"00 01 02 03", "04 05 06 07"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadX10PaletteTest, testing::ValuesIn(paletteCases),
                         testsupport::CaseName());

// Rows of both layouts have (width x planes + 31) / 32 x 4 bytes.
struct RowLengthCase {
  const char* name;
  int32_t width, planes;
  uint32_t format;
  uint32_t rowLength;
};
const RowLengthCase rowLengthCases[] = {
    {"Z10x4", 10, 4, 1, 8},  {"Z33x1", 33, 1, 1, 8},  {"Z3x8", 3, 8, 1, 4},
    {"XY10x4", 10, 4, 0, 8}, {"XY33x1", 33, 1, 0, 8}, {"XY3x8", 3, 8, 0, 4},
};

class LoadX10RowLengthTest : public LoadTest, public testing::WithParamInterface<RowLengthCase> {};

TEST_P(LoadX10RowLengthTest, DeliversRowsOfTheRowLength) {
  const RowLengthCase& c = GetParam();
  X10Fields f{.display_planes = c.planes, .pixmap_format = c.format, .pixmap_width = c.width};
  ASSERT_STATUS(run(x10File(f, {}, std::vector<uint8_t>(256)), c.rowLength), statusOk);
  EXPECT_EQ(sink.rows.size(), 2u);
  // The row buffer, or the merged row, is exactly one row long.
  std::vector<fake::Call> allocs = fake::callsOf(fake::Service::alloc);
  ASSERT_GE(allocs.size(), 3u);
  EXPECT_EQ(allocs[2].args, (std::vector<uint64_t>{1, c.rowLength}));
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadX10RowLengthTest, testing::ValuesIn(rowLengthCases),
                         testsupport::CaseName());

// Width 10, 2 planes, 3 rows: plane rows of 4 bytes, row i of plane j at
// dataOffset + (j x 3 + i) x 4; the last plane is the high bit.
TEST_F(LoadX10Test, XYFormatSeeksEachPlaneRowAndMergesLastPlaneHigh) {
  X10Fields f{.display_planes = 2, .pixmap_format = 0, .pixmap_width = 10, .pixmap_height = 3};
  std::vector<uint8_t> data(24, 0);
  data[0] = 0x80;   // plane 0, row 0: pixel 0, low bit
  data[12] = 0x40;  // plane 1, row 0: pixel 1, high bit
  ASSERT_STATUS(run(x10File(f, {}, data), 4), statusOk);
  EXPECT_EQ(rows(), (Strings{"60 00 00 00", "00 00 00 00", "00 00 00 00"}));
  Strings calls = readerTrace();
  EXPECT_EQ(
      loadtest::only(calls, {"seek", "alloc", "free", "row"}),
      (Strings{"freePalette(P1)", "seek(40)", "alloc#3(1x4)", "alloc#4(2x8)", "alloc#5(1x4)",
               "alloc#6(1x4)", "seek(40)", "seek(52)", "row0/27", "seek(44)", "seek(56)", "row1/23",
               "seek(48)", "seek(60)", "row2/2B", "free#3", "free#5", "free#6", "free#4"}));
}

struct MergeCase {
  const char* name;
  int32_t planes;
  size_t setByte;  // the one byte of the image data set to 0x80
  std::string firstRow;
};
const MergeCase mergeCases[] = {
    // One plane: every row as stored.
    {"OnePlaneAsStored", 1, 0, "80 00 00 00"},
    // Width 8, 4 planes: plane rows of 4 bytes, each plane 2 rows long.
    {"FourPlanesLowBit", 4, 0, "10 00 00 00"},
    {"FourPlanesHighBit", 4, 3 * 8, "80 00 00 00"},
};

class LoadX10MergeTest : public LoadTest, public testing::WithParamInterface<MergeCase> {};

TEST_P(LoadX10MergeTest, MergesPlanesInFileOrder) {
  const MergeCase& c = GetParam();
  X10Fields f{.display_planes = c.planes, .pixmap_format = 0, .pixmap_width = 8};
  std::vector<uint8_t> data(size_t(c.planes) * 8, 0);
  data[c.setByte] = 0x80;
  ASSERT_STATUS(run(x10File(f, {}, data), 4), statusOk);
  ASSERT_EQ(sink.rows.size(), 2u);
  EXPECT_EQ(testdump::hex(sink.rows[0]), c.firstRow);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadX10MergeTest, testing::ValuesIn(mergeCases),
                         testsupport::CaseName());

struct FailureCase {
  const char* name;
  X10Fields fields;
  size_t dataBytes;
  void (*fault)(fake::Faults&);
  int32_t failAtRow;
  Status want;
  size_t rowsDelivered;
  Strings tail;  // the last calls of the reader
};
X10Fields x10Z(int32_t height, int16_t ncolors) {
  X10Fields f{.pixmap_height = height, .window_ncolors = ncolors};
  return f;
}
X10Fields x10XY(int32_t height) {
  X10Fields f{.display_planes = 2, .pixmap_format = 0, .pixmap_height = height};
  return f;
}

const FailureCase failureCases[] = {
    {"NoMemoryForColormap",
     x10Z(2, 2),
     8,
     [](fake::Faults& x) { x.failAllocAt = 3; },
     -1,
     statusNoMemory,
     0,
     {"alloc(2x8)=null"}},
    {"ColormapCut",
     x10Z(2, 2),
     0,
     [](fake::Faults& x) { x.shortReadAt = 5; },
     -1,
     statusReadFailed,
     0,
     {"read(8)=0", "free#3"}},
    {"ColormapEntryConversionFails",
     x10Z(2, 2),
     8,
     [](fake::Faults& x) { x.failAllocAt = 4; },
     -1,
     statusNoMemory,
     0,
     {"alloc(1x8)=null", "free#3"}},
    {"NullColoursPalette",
     x10Z(2, 2),
     8,
     [](fake::Faults& x) { x.nullColorsPalette = true; },
     -1,
     statusBadFormat,
     0,
     {"colors(2)=none", "free#3"}},
    {"NullFixedPalette",
     x10Z(2, 0),
     8,
     [](fake::Faults& x) { x.nullFixedPalette = true; },
     -1,
     statusBadFormat,
     0,
     {"fixed(8)=none"}},
    {"NoMemoryForRowBuffer",
     x10Z(2, 2),
     8,
     [](fake::Faults& x) { x.failAllocAt = 6; },
     -1,
     statusNoMemory,
     0,
     {"alloc(1x4)=null", "free#3"}},
    // A cut file is reported, whichever row it ends in.
    {"CutBeforeFirstRow",
     x10Z(9, 2),
     0,
     nullptr,
     -1,
     statusReadFailed,
     0,
     {"read(4)=0", "free#3", "free#6"}},
    {"CutInsideRow5",
     x10Z(9, 2),
     22,
     nullptr,
     -1,
     statusReadFailed,
     5,
     {"read(4)=2", "free#3", "free#6"}},
    {"CallbackStopsAtRow2", x10Z(9, 2), 36, nullptr, 2, 0, 3, {"row2/23", "free#3", "free#6"}},
    {"NoMemoryForMergedRow",
     x10XY(2),
     16,
     [](fake::Faults& x) { x.failAllocAt = 3; },
     -1,
     statusNoMemory,
     0,
     {"alloc(1x4)=null"}},
    {"NoMemoryForPlaneList",
     x10XY(2),
     16,
     [](fake::Faults& x) { x.failAllocAt = 4; },
     -1,
     statusNoMemory,
     0,
     {"alloc(2x8)=null", "free#3"}},
    {"NoMemoryForFirstPlaneRow",
     x10XY(2),
     16,
     [](fake::Faults& x) { x.failAllocAt = 5; },
     -1,
     statusNoMemory,
     0,
     {"alloc(1x4)=null", "free#3", "free#4"}},
    // Plane 1 ends inside row 1: row 0 stands, row 1 is never merged.
    {"PlaneCutInRow1",
     x10XY(2),
     14,
     nullptr,
     -1,
     statusReadFailed,
     1,
     {"read(4)=2", "free#3", "free#5", "free#6", "free#4"}},
    {"PlaneCallbackStops",
     x10XY(3),
     24,
     nullptr,
     1,
     -3,
     2,
     {"row1/23", "free#3", "free#5", "free#6", "free#4"}},
};

class LoadX10FailureTest : public LoadTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(LoadX10FailureTest, ReleasesWhatWasHeldInOrder) {
  const FailureCase& c = GetParam();
  if (c.fault)
    c.fault(fake::kernel().faults);
  failAtRow = c.failAtRow;
  failWith = c.want;
  int colors = c.fields.window_ncolors > 0 ? c.fields.window_ncolors : 0;
  ASSERT_STATUS(run(x10File(c.fields, x10Colors(colors), counting(c.dataBytes)), 4), c.want);
  EXPECT_EQ(sink.rows.size(), c.rowsDelivered);
  Strings calls = readerTrace();
  ASSERT_GE(calls.size(), c.tail.size());
  EXPECT_EQ(Strings(calls.end() - long(c.tail.size()), calls.end()), c.tail)
      << testing::PrintToString(calls);
  // The palette is never held past the bitmap's own copy.
  EXPECT_EQ(fake::kernel().livePalettes.size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadX10FailureTest, testing::ValuesIn(failureCases),
                         testsupport::CaseName());

}  // namespace
