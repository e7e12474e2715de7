// Which headers a load refuses, all in one place: each field of the header on
// both sides of its bound; headers whose rows or planes cannot be formed; and
// crafted headers: every count at 0, at its limit, one past it and at its
// maximum; sizes whose products pass 32 bits; header_size too small and huge;
// bytes_per_line shorter and longer than the row needs; depths at 0, 255, 256
// and 2^32 - 1; negative version 6 fields; files cut inside the header and the
// colormap. Each gives its status with nothing read or written out of bounds
// (the sanitizer build checks that) and within the cost of the bytes it has.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_names.h"
#include "expect_status.h"
#include "fake_kernel.h"
#include "header_checks.h"
#include "load_harness.h"

namespace {

using testsupport::PrintTo;

using loadtest::dumpFile;
using loadtest::LoadTest;
using testdump::X10Fields;
using testdump::X11Fields;
using Strings = std::vector<std::string>;

constexpr uint32_t maxU32 = 0xFFFFFFFF;
constexpr int32_t maxI32 = 0x7FFFFFFF;

// Each field of the header on both sides of its acceptance bound. A refused
// header never reaches the reader; an accepted one loads.
struct AcceptCase {
  const char* name;
  std::vector<uint8_t> file;
  bool accepted;
};
std::vector<uint8_t> x11Accepting(X11Fields f) {
  // A refused count needs no entries behind it.
  std::vector<std::vector<uint8_t>> colors(f.ncolors <= 65536 ? f.ncolors : 0,
                                           testdump::x11ColorBig(0, 0, 0, 0));
  return dumpFile(testdump::x11Header(f), colors, std::vector<uint8_t>(4096));
}

std::vector<uint8_t> x10Accepting(X10Fields f) {
  std::vector<std::vector<uint8_t>> colors(f.window_ncolors > 0 ? f.window_ncolors : 0,
                                           testdump::x10ColorBig(0, 0, 0, 0));
  return dumpFile(testdump::x10Header(f), colors, std::vector<uint8_t>(4096));
}

std::vector<AcceptCase> acceptCases() {
  auto v7 = [](const char* name, const X11Fields& f, bool accepted) {
    return AcceptCase{name, x11Accepting(f), accepted};
  };
  auto v6 = [](const char* name, const X10Fields& f, bool accepted) {
    return AcceptCase{name, x10Accepting(f), accepted};
  };
  return {
      v7("V7Defaults", {}, true),
      v7("V7HeaderSize300", {.header_size = 300}, true),
      v7("V7BytesPerLine0", {.bytes_per_line = 0}, false),
      v7("V7BytesPerLine1", {.bytes_per_line = 1}, true),
      v7("V7Width0", {.pixmap_width = 0}, false),
      v7("V7Height0", {.pixmap_height = 0}, false),
      v7("V7Ncolors256", {.ncolors = 256}, true),
      v7("V7Ncolors257", {.ncolors = 257}, false),
      v7("V7Ncolors2Pow31", {.ncolors = 0x80000000}, false),
      // Deeper than 8 bits a screen writes an entry per channel level.
      v7("V7Depth9Ncolors257", {.pixmap_depth = 9, .ncolors = 257}, true),
      v7("V7Depth30Ncolors1024", {.pixmap_depth = 30, .ncolors = 1024}, true),
      v7("V7Depth24Ncolors65536", {.pixmap_depth = 24, .ncolors = 65536}, true),
      v7("V7Depth24Ncolors65537", {.pixmap_depth = 24, .ncolors = 65537}, false),
      v7("V7Depth1Ncolors257", {.pixmap_depth = 1, .ncolors = 257}, false),
      v7("V7Pad8", {.bitmap_pad = 8}, true),
      v7("V7Pad16", {.bitmap_pad = 16}, true),
      v7("V7Pad32", {.bitmap_pad = 32}, true),
      v7("V7Pad24", {.bitmap_pad = 24}, false),
      v7("V7Pad0", {.bitmap_pad = 0}, false),
      v7("V7Format0", {.pixmap_format = 0}, true),
      v7("V7Format1", {.pixmap_format = 1}, true),
      v7("V7Format3", {.pixmap_format = 3}, false),
      // Fields that are the reader's business pass whatever they hold.
      v7("V7OddUnitAndOrder",
         {.byte_order = 9,
          .bitmap_unit = 24,
          .bitmap_bit_order = 7,
          .visual_class = 99,
          .colormap_entries = 0xFFFFFFFF},
         true),
      v6("V6Defaults", {}, true),
      v6("V6Planes8", {.display_planes = 8}, true),
      v6("V6Planes9", {.display_planes = 9}, false),
      v6("V6Ncolors256", {.window_ncolors = 256}, true),
      v6("V6Ncolors257", {.window_ncolors = 257}, false),
      v6("V6NcolorsNegative", {.window_ncolors = -1}, true),
      v6("V6Format0", {.pixmap_format = 0}, true),
      v6("V6Format2", {.pixmap_format = 2}, false),
      // Unsigned: a top bit makes it huge, not negative.
      v6("V6FormatTopBit", {.pixmap_format = 0x80000000}, false),
      // Signed: a top bit makes it negative.
      v6("V6WidthTopBit", {.pixmap_width = int32_t(0x80000000)}, false),
      v6("V6Width0", {.pixmap_width = 0}, false),
      v6("V6HeightTopBit", {.pixmap_height = int32_t(0x80000000)}, false),
      v6("V6Height0", {.pixmap_height = 0}, false),
      v6("V6HeaderSize100", {.header_size = 100}, true),
      v6("V6DisplayType4WithColormap", {.display_type = 4, .window_ncolors = 2}, true),
  };
}

class LoadAcceptTest : public LoadTest, public testing::WithParamInterface<AcceptCase> {};

TEST_P(LoadAcceptTest, RefusesOnlyWhatTheBoundsRefuse) {
  // One byte is the shortest row any case delivers.
  Status status = run(GetParam().file, 1);
  if (GetParam().accepted) {
    EXPECT_STATUS(status, statusOk);
    EXPECT_FALSE(sink.rows.empty());
  } else {
    EXPECT_STATUS(status, statusBadFormat);
    EXPECT_TRUE(loadtest::readerCalls().empty()) << "the reader ran";
    std::vector<std::string> calls = loadtest::trace();
    EXPECT_EQ(calls[calls.size() - 2], "close");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadAcceptTest, testing::ValuesIn(acceptCases()),
                         testsupport::CaseName());

// Version 7 headers that pass every field's bound but whose rows or planes no
// reader can serve: refused before anything is read.
struct X11RefusedCase {
  const char* name;
  X11Fields fields;
};
const X11RefusedCase x11RefusedCases[] = {
    {"Depth0", {.pixmap_format = 1, .pixmap_depth = 0, .ncolors = 2}},
    // The merge takes only the low 8 bits of the count.
    {"Depth256", {.pixmap_format = 1, .pixmap_depth = 256, .ncolors = 2}},
    {"DepthAllOnes", {.pixmap_format = 1, .pixmap_depth = 0xFFFFFFFF, .ncolors = 2}},
    // A merged row beyond a signed 32-bit length.
    {"MergedRowTooLong",
     {.pixmap_format = 1, .pixmap_depth = 8, .pixmap_width = 0x80000000, .ncolors = 2}},
    // Row indices travel as signed 32-bit numbers.
    {"HeightBeyondRowIndex", {.pixmap_height = 0x80000000, .ncolors = 2}},
    {"PlaneHeightBeyondRowIndex", {.pixmap_format = 1, .pixmap_height = 0xFFFFFFFF, .ncolors = 2}},
};

class LoadX11RefusedTest : public LoadTest, public testing::WithParamInterface<X11RefusedCase> {};

TEST_P(LoadX11RefusedTest, RefusesBeforeReadingAnything) {
  ASSERT_STATUS(run(x11Accepting(GetParam().fields), 4), statusBadFormat);
  EXPECT_EQ(loadtest::readerTrace(), Strings{});
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadX11RefusedTest, testing::ValuesIn(x11RefusedCases),
                         testsupport::CaseName());

// Version 6 headers whose rows cannot be formed: refused before anything is read.
struct X10RefusedCase {
  const char* name;
  int32_t planes, width;
  uint32_t format;
};
const X10RefusedCase x10RefusedCases[] = {
    {"NoPlanesZ", 0, 4, 1},
    {"NoPlanesXY", 0, 4, 0},
    {"NegativePlanesZ", -1, 4, 1},
    {"NegativePlanesXY", -8, 4, 0},
    // width x planes + 31 beyond 32 bits.
    {"RowLengthBeyond32BitsZ", 8, 0x7FFFFFFF, 1},
    {"RowLengthBeyond32BitsXY", 2, 0x7FFFFFF1, 0},
};

class LoadX10RefusedTest : public LoadTest, public testing::WithParamInterface<X10RefusedCase> {};

TEST_P(LoadX10RefusedTest, RefusesBeforeReadingAnything) {
  const X10RefusedCase& c = GetParam();
  X10Fields f{.display_planes = c.planes,
              .pixmap_format = c.format,
              .pixmap_width = c.width,
              .window_ncolors = 2};
  ASSERT_STATUS(run(x10Accepting(f), 4), statusBadFormat);
  EXPECT_EQ(loadtest::readerTrace(), Strings{});
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadX10RefusedTest, testing::ValuesIn(x10RefusedCases),
                         testsupport::CaseName());

// The version 6 row length's sum may use all 32 bits and no more; the check
// hands the reader the row length it formed.
TEST(X10RowLength, BoundIsThe32BitSum) {
  xwd::X10DumpHeader h{};
  h.header_size = 40;
  h.file_version = 6;
  h.pixmap_format = 1;
  h.pixmap_height = 1;
  h.display_planes = 1;
  h.pixmap_width = 0x7FFFFFFF;
  xwd::DumpGeometry geometry{};
  ASSERT_STATUS(xwd::checkX10Header(&h, &geometry), statusOk);
  EXPECT_EQ(geometry.rowLength, 0x10000000u);
  h.display_planes = 2;
  h.pixmap_width = 0x7FFFFFF0;  // 2 x width + 31 = 2^32 - 1
  ASSERT_STATUS(xwd::checkX10Header(&h, &geometry), statusOk);
  EXPECT_EQ(geometry.rowLength, 0x1FFFFFFCu);
  h.pixmap_width = 0x7FFFFFF1;
  EXPECT_STATUS(xwd::checkX10Header(&h, &geometry), statusBadFormat);
}

struct HostileCase {
  std::string name;
  std::vector<uint8_t> file;
  Status status;
  size_t rows;            // rows delivered
  uint32_t rowBytes = 0;  // what each delivered row holds
  // The n-th hkAlloc fails: the block a header asks for was asked, not refused
  // by the reader, and the host said no.
  uint64_t failAllocAt = 0;
};
// A version 7 file of the given fields (an 8-bit ZPixmap of 4 x 2 by
// default), then the colormap and `data` bytes of image data. The header is
// always 100 bytes here, whatever header_size claims.
std::vector<uint8_t> x11File(X11Fields f, size_t data, uint32_t colors = 0) {
  const uint32_t claimed = f.header_size;
  f.header_size = 100;
  std::vector<uint8_t> bytes = testdump::x11Header(f);
  testdump::editX11Header(bytes, [&](X11Fields& h) { h.header_size = claimed; });
  for (uint32_t k = 0; k < colors; ++k)
    testdump::append(bytes, testdump::x11ColorBig(k, 0x1100, 0x2200, 0x3300));
  testdump::append(bytes, loadtest::counting(data, 0x30));
  return bytes;
}

std::vector<uint8_t> x10File(X10Fields f, size_t data, int colors = 0) {
  const uint32_t claimed = f.header_size;
  f.header_size = 40;
  std::vector<uint8_t> bytes = testdump::x10Header(f);
  testdump::editX10Header(bytes, [&](X10Fields& h) { h.header_size = claimed; });
  for (int k = 0; k < colors; ++k)
    testdump::append(bytes, testdump::x10ColorBig(uint16_t(k), 0x1100, 0x2200, 0x3300));
  testdump::append(bytes, loadtest::counting(data, 0x30));
  return bytes;
}

// XYPixmap of the given depth and width, height 1.
X11Fields planes(uint32_t depth, uint32_t width) {
  return {.pixmap_format = 1, .pixmap_depth = depth, .pixmap_width = width, .pixmap_height = 1};
}

std::vector<HostileCase> x11Cases() {
  return {
      // header_size
      {"V7HeaderSize0", x11File({.header_size = 0}, 8), statusBadFormat, 0},
      {"V7HeaderSize99", x11File({.header_size = 99}, 8), statusBadFormat, 0},
      // The image data would start 4 GiB in; the file has none there.
      {"V7HeaderSizeMax", x11File({.header_size = maxU32}, 8), statusReadFailed, 0},
      {"V7HeaderSizeMaxWithColormap", x11File({.header_size = maxU32, .ncolors = 2}, 8, 2),
       statusReadFailed, 0},
      // ncolors
      {"V7Ncolors0", x11File({}, 8), statusOk, 2, 4},
      {"V7Ncolors256", x11File({.ncolors = 256}, 8, 256), statusOk, 2, 4},
      {"V7Ncolors257", x11File({.ncolors = 257}, 8, 257), statusBadFormat, 0},
      {"V7NcolorsMax", x11File({.ncolors = maxU32}, 8), statusBadFormat, 0},
      // The colormap claims more entries than the file holds.
      {"V7Ncolors256InAShortFile", x11File({.ncolors = 256}, 0, 3), statusReadFailed, 0},
      // Deeper than 8 bits: up to 65536 entries, each read from the file.
      {"V7Depth24Ncolors65536",
       x11File({.pixmap_depth = 24, .bits_per_pixel = 32, .bytes_per_line = 16, .ncolors = 65536},
               32, 65536),
       statusOk, 2, 16},
      {"V7Depth24Ncolors65536InAShortFile", x11File({.pixmap_depth = 24, .ncolors = 65536}, 0, 3),
       statusReadFailed, 0},
      {"V7Depth24Ncolors65537", x11File({.pixmap_depth = 24, .ncolors = 65537}, 8), statusBadFormat,
       0},
      // pixmap_width and pixmap_height
      {"V7Width0", x11File({.pixmap_width = 0}, 8), statusBadFormat, 0},
      {"V7Height0", x11File({.pixmap_height = 0}, 8), statusBadFormat, 0},
      // Rows are read until the file ends, then the cut is reported.
      {"V7HeightMaxSigned", x11File({.pixmap_height = maxI32}, 10), statusReadFailed, 2, 4},
      // Row indices reach the host as signed 32-bit numbers.
      {"V7HeightPastSigned", x11File({.pixmap_height = 0x80000000u}, 8), statusBadFormat, 0},
      {"V7HeightMax", x11File({.pixmap_height = maxU32}, 8), statusBadFormat, 0},
      // The row layout takes its length from bytes_per_line, not the width.
      {"V7WidthMaxZPixmap", x11File({.pixmap_width = maxU32}, 8), statusOk, 2, 4},
      // bytes_per_line
      {"V7BytesPerLine0", x11File({.bytes_per_line = 0}, 8), statusBadFormat, 0},
      {"V7BytesPerLineShorterThanTheRow", x11File({.bytes_per_line = 1}, 2), statusOk, 2, 1},
      {"V7BytesPerLineLongerThanTheRow", x11File({.bytes_per_line = 100}, 200), statusOk, 2, 100},
      // A row of 4 GiB is asked of the host as it stands.
      {"V7BytesPerLineMax", x11File({.bytes_per_line = maxU32}, 8), statusNoMemory, 0, 0, 3},
      // bytes_per_line x pixmap_height passes 32 bits; rows stop where the file does.
      {"V7RowBytesTimesHeightPast32Bits",
       x11File({.pixmap_height = 0x10001, .bytes_per_line = 0x10000}, 0x10000 + 5),
       statusReadFailed, 1, 0x10000},
      // pixmap_depth of a row layout only sizes the palette.
      {"V7ZDepth0", x11File({.pixmap_depth = 0}, 8), statusOk, 2, 4},
      {"V7ZDepth255", x11File({.pixmap_depth = 255}, 8), statusOk, 2, 4},
      {"V7ZDepth256", x11File({.pixmap_depth = 256}, 8), statusOk, 2, 4},
      {"V7ZDepthMax", x11File({.pixmap_depth = maxU32}, 8), statusOk, 2, 4},
      // bits_per_pixel only picks the generated palette's bits.
      {"V7BitsPerPixel0", x11File({.bits_per_pixel = 0}, 8), statusOk, 2, 4},
      {"V7BitsPerPixel255", x11File({.bits_per_pixel = 255}, 8), statusOk, 2, 4},
      {"V7BitsPerPixel256", x11File({.bits_per_pixel = 256}, 8), statusOk, 2, 4},
      {"V7BitsPerPixelMax", x11File({.bits_per_pixel = maxU32}, 8), statusOk, 2, 4},
      // Plane layout: pixmap_depth is the plane count.
      {"V7PlaneDepth0", x11File(planes(0, 32), 8), statusBadFormat, 0},
      {"V7PlaneDepth255", x11File(planes(255, 32), 255 * 4), statusOk, 1, 255 * 4},
      {"V7PlaneDepth256", x11File(planes(256, 32), 256 * 4), statusBadFormat, 0},
      {"V7PlaneDepthMax", x11File(planes(maxU32, 32), 8), statusBadFormat, 0},
      // The widest plane row is 2^29 bytes: three planes still fit a merged row
      // below 2^31 bytes and are asked of the host; four do not.
      {"V7PlaneWidthMax3Planes", x11File(planes(3, maxU32), 8), statusNoMemory, 0, 0, 3},
      {"V7PlaneWidthMax4Planes", x11File(planes(4, maxU32), 8), statusBadFormat, 0},
      // Planes lie pixmap_height rows apart: plane 1 starts far beyond the file.
      {"V7PlaneHeightMaxSigned",
       x11File({.pixmap_format = 1, .pixmap_depth = 8, .pixmap_width = 32, .pixmap_height = maxI32},
               64),
       statusReadFailed, 0},
      // The enumerations.
      {"V7Format3", x11File({.pixmap_format = 3}, 8), statusBadFormat, 0},
      {"V7FormatMax", x11File({.pixmap_format = maxU32}, 8), statusBadFormat, 0},
      {"V7Pad0", x11File({.bitmap_pad = 0}, 8), statusBadFormat, 0},
      {"V7Pad24", x11File({.bitmap_pad = 24}, 8), statusBadFormat, 0},
      {"V7PadMax", x11File({.bitmap_pad = maxU32}, 8), statusBadFormat, 0},
      {"V7VisualClassMax", x11File({.visual_class = maxU32}, 8), statusOk, 2, 4},
      // An XYBitmap with MSBFirst reorders units: a unit of no use is refused
      // on the first row, before it is delivered.
      {"V7BitmapUnit0", x11File({.pixmap_format = 0, .bitmap_unit = 0}, 8), statusBadFormat, 0},
      {"V7BitmapUnitMax", x11File({.pixmap_format = 0, .bitmap_unit = maxU32}, 8), statusBadFormat,
       0},
      // A row shorter than its unit's end exchange stays inside the row.
      {"V7BitmapRowShorterThanTheExchange",
       x11File({.pixmap_format = 0, .bitmap_unit = 32, .bitmap_pad = 8, .bytes_per_line = 2}, 4),
       statusOk, 2, 2},
      {"V7ByteOrderMax", x11File({.byte_order = maxU32}, 8, 0), statusOk, 2, 4},
  };
}

std::vector<HostileCase> x10Cases() {
  // The default: 4 x 2 pixels of 8 planes, rows of 4 bytes.
  return {
      {"V6HeaderSize39", x10File({.header_size = 39}, 8), statusBadFormat, 0},
      {"V6HeaderSizeMax", x10File({.header_size = maxU32}, 8), statusReadFailed, 0},
      // window_ncolors, a signed 16-bit count
      {"V6Ncolors0", x10File({}, 8), statusOk, 2, 4},
      {"V6Ncolors256", x10File({.window_ncolors = 256}, 8, 256), statusOk, 2, 4},
      {"V6Ncolors257", x10File({.window_ncolors = 257}, 8, 257), statusBadFormat, 0},
      {"V6NcolorsMax", x10File({.window_ncolors = 0x7FFF}, 8), statusBadFormat, 0},
      // A negative count is a file without colormap: the data starts at header_size.
      {"V6NcolorsMinus1", x10File({.window_ncolors = -1}, 8), statusOk, 2, 4},
      {"V6NcolorsMin", x10File({.window_ncolors = -32768}, 8), statusOk, 2, 4},
      // display_planes, signed
      {"V6Planes0", x10File({.display_planes = 0}, 8), statusBadFormat, 0},
      {"V6PlanesMinus1", x10File({.display_planes = -1}, 8), statusBadFormat, 0},
      {"V6PlanesMin", x10File({.display_planes = INT32_MIN}, 8), statusBadFormat, 0},
      {"V6Planes8", x10File({}, 8), statusOk, 2, 4},
      {"V6Planes9", x10File({.display_planes = 9}, 8), statusBadFormat, 0},
      {"V6XYPlanes0", x10File({.display_planes = 0, .pixmap_format = 0}, 8), statusBadFormat, 0},
      {"V6PlanesMax", x10File({.display_planes = maxI32}, 8), statusBadFormat, 0},
      // pixmap_width and pixmap_height, signed
      {"V6Width0", x10File({.pixmap_width = 0}, 8), statusBadFormat, 0},
      {"V6WidthMinus1", x10File({.pixmap_width = -1}, 8), statusBadFormat, 0},
      {"V6Height0", x10File({.pixmap_height = 0}, 8), statusBadFormat, 0},
      {"V6HeightMinus1", x10File({.pixmap_height = -1}, 8), statusBadFormat, 0},
      {"V6HeightMax", x10File({.pixmap_height = maxI32}, 10), statusReadFailed, 2, 4},
      // width x planes: one plane of the widest row fits 32 bits and is asked
      // of the host; two planes pass 32 bits and are refused.
      {"V6WidthMax1Plane", x10File({.display_planes = 1, .pixmap_width = maxI32}, 8),
       statusNoMemory, 0, 0, 3},
      {"V6WidthMax2Planes", x10File({.display_planes = 2, .pixmap_width = maxI32}, 8),
       statusBadFormat, 0},
      {"V6XYWidthMax2Planes",
       x10File({.display_planes = 2, .pixmap_format = 0, .pixmap_width = maxI32}, 8),
       statusBadFormat, 0},
      // display_type without a colormap
      {"V6DisplayTypeMinus1", x10File({.display_type = -1}, 8), statusBadFormat, 0},
      {"V6DisplayType4", x10File({.display_type = 4}, 8), statusBadFormat, 0},
      {"V6Format2", x10File({.pixmap_format = 2}, 8), statusBadFormat, 0},
      {"V6FormatMax", x10File({.pixmap_format = maxU32}, 8), statusBadFormat, 0},
  };
}

std::vector<HostileCase> allCases() {
  std::vector<HostileCase> cases = x11Cases();
  for (HostileCase& c : x10Cases())
    cases.push_back(std::move(c));
  return cases;
}

class HostileHeader : public loadtest::LoadTest, public testing::WithParamInterface<HostileCase> {};

TEST_P(HostileHeader, GivesItsStatusAndNoMore) {
  const HostileCase& c = GetParam();
  fake::kernel().faults.failAllocAt = c.failAllocAt;
  EXPECT_STATUS(run(c.file, c.rowBytes), c.status);
  EXPECT_EQ(sink.rows.size(), c.rows);
  if (c.failAllocAt) {
    EXPECT_EQ(fake::kernel().allocCalls, c.failAllocAt) << "nothing asked after the refusal";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileHeader, testing::ValuesIn(allCases()),
                         testsupport::CaseName());

// fltInfo reports what a header says, in 64 bits where the field is that
// wide, and the version 6 row length modulo 2^32.
TEST(HostileHeaderInfo, SizesAreReportedWithoutWrapping) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    uint64_t dataSize;
  } cases[] = {
      {"V7Max", x11File({.pixmap_height = maxU32, .bytes_per_line = maxU32}, 0),
       uint64_t{maxU32} * maxU32},
      {"V6Max", x10File({.pixmap_width = maxI32, .pixmap_height = maxI32}, 0),
       // 8 x (2^31 - 1) + 31 modulo 2^32, over 32, times 4, times the height
       uint64_t((uint32_t(8u * uint32_t(maxI32)) + 31u) / 32u * 4u) * uint32_t(maxI32)},
  };
  for (const Case& c : cases) {
    fake::reset();
    fake::kernel().files["info.xwd"] = c.file;
    FileHandle file = fake::hostOpen("info.xwd");
    ImageFileInfo info{};
    InfoRequest request{};
    ImageFileInfo* infoPointer = &info;
    XWD_SET_FIELD(&request, InfoRequest, file, &file);
    XWD_SET_FIELD(&request, InfoRequest, info, &infoPointer);
    ASSERT_STATUS(testmodule::module().info(&request), statusOk) << c.name;
    uint64_t dataSize = 0;
    XWD_GET_FIELD(&dataSize, &info, ImageFileInfo, dataSize);
    EXPECT_EQ(dataSize, c.dataSize) << c.name;
    hkClose(file);
    EXPECT_EQ(fake::leftovers(), "") << c.name;
  }
}

// A file cut at every byte of its header and colormap: a read failure every
// time, nothing delivered, nothing held; fltInfo fails only inside the header.
TEST(HostileHeaderCut, EveryCutInsideTheHeaderOrColormapIsAReadFailure) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    size_t headerBytes, dataOffset;
  } cases[] = {
      {"V7MsbFirst", x11File({.ncolors = 3}, 8, 3), 100, 136},
      {"V7LsbFirst", x11File({.byte_order = 0, .ncolors = 3}, 8, 3), 100, 136},
      {"V7LongHeader", x11File({.header_size = 108}, 8), 100, 108},
      {"V6", x10File({.window_ncolors = 3}, 8, 3), 40, 64},
  };
  for (const Case& c : cases) {
    for (size_t length = 0; length <= c.dataOffset; ++length) {
      std::string what = std::string(c.name) + " cut at " + std::to_string(length);
      std::vector<uint8_t> cut(c.file.begin(), c.file.begin() + long(length));
      fake::reset();
      fake::RowSink sink;
      sink.rowBytes = 4;
      HostBitmap bitmap{};
      EXPECT_STATUS(loadtest::load(cut, sink, &bitmap), statusReadFailed) << what;
      EXPECT_TRUE(sink.rows.empty()) << what;
      EXPECT_EQ(fake::leftovers(), "") << what;

      FileHandle file = fake::hostOpen(loadtest::fileName);
      ImageFileInfo info{};
      InfoRequest request{};
      ImageFileInfo* infoPointer = &info;
      XWD_SET_FIELD(&request, InfoRequest, file, &file);
      XWD_SET_FIELD(&request, InfoRequest, info, &infoPointer);
      EXPECT_STATUS(testmodule::module().info(&request),
                    length < c.headerBytes ? statusReadFailed : statusOk)
          << what;
      hkClose(file);
    }
  }
}

}  // namespace
