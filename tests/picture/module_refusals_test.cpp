// The description says beforehand what the module's fltLoad refuses of a
// header: each hostile header is described and then loaded by the real module
// through the reference host, and the description has a problem with
// statusBadFormat exactly when the module refuses the file before its first
// row, or a problem of X's rules where the module would read it.
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "case_names.h"
#include "dump_bytes.h"
#include "expect_status.h"
#include "host_test_support.h"
#include "module_under_test.h"
#include "xwdhost/host_kernel_reference.h"
#include "xwdpicture/pixel_description.h"

namespace {

using bytes = std::vector<uint8_t>;
using testdump::X10Fields;
using testdump::X11Fields;
using testsupport::PrintTo;

// Files are written whole up to this size; beyond it only what the module
// reads before its first row is worth writing, and only where it refuses.
constexpr uint64_t wholeFileLimit = uint64_t{4} << 20;

// Where a header's data lies and how much the module holds to read a row, as
// the module's own reading of the fields gives them, without its code.
struct Extent {
  bool known = false;    // one of the two versions
  uint64_t end = 0;      // the last byte of image data, saturated
  uint64_t buffers = 0;  // the row and plane buffers the reader takes, saturated
};

uint64_t saturate(unsigned __int128 v) {
  return v > UINT64_MAX ? UINT64_MAX : uint64_t(v);
}

Extent extentOf(const bytes& file) {
  using u128 = unsigned __int128;
  auto field = [&](uint32_t offset, uint32_t width = 4) {
    return testdump::getBig(file, offset, width);
  };
  auto positive = [](uint64_t v) { return int32_t(uint32_t(v)) > 0 ? u128(int32_t(v)) : u128(0); };
  const uint64_t size = field(0), version = field(4);
  Extent e;
  if (size >= 100 && version == 7) {
    const u128 format = field(8), depth = field(12), width = field(16), height = field(20);
    const u128 line = field(48), ncolors = field(76), planeRow = (width + 31) / 32 * 4;
    const u128 start = u128(size) + 12 * ncolors;
    e.end = saturate(start + (format == 1 ? planeRow * height * depth : line * height));
    e.buffers = saturate(format == 1 ? 2 * planeRow * depth : line);
    e.known = true;
  } else if (size >= 40 && version == 6) {
    const u128 planes = positive(field(12)), width = positive(field(20));
    const u128 height = positive(field(24)), format = field(16);
    const int16_t ncolors = int16_t(field(38, 2));
    const u128 start = u128(size) + 8 * u128(ncolors > 0 ? ncolors : 0);
    const u128 row = (width * planes + 31) / 32 * 4, planeRow = (width + 31) / 32 * 4;
    e.end = saturate(start + (format == 0 ? planeRow * height * planes : row * height));
    e.buffers = saturate(format == 0 ? planeRow * planes + row : row);
    e.known = true;
  }
  return e;
}

// The header's file, its data zero-filled to the end or to the limit.
bytes filled(bytes header, const Extent& e) {
  const uint64_t end = e.end < wholeFileLimit ? e.end : wholeFileLimit;
  if (header.size() < end)
    header.resize(size_t(end), 0);
  return header;
}

struct Described {
  Status status = 0;
  std::string problem;
  Status problemStatus = 0;
};

Described describeFile(const std::string& path) {
  FileHandle file = hkOpen(path.c_str(), hkOpenRead, hkPermissionRead);
  EXPECT_NE(file, XWD_NO_FILE);
  XwdPictureDescription d;
  Described out;
  out.status = xwdPictureDescribe(file, &d);
  hkClose(file);
  if (out.status == statusOk) {
    out.problem = d.problem;
    out.problemStatus = d.problemStatus;
  }
  xwdPictureDescriptionRelease(&d);
  return out;
}

Status countRow(uint64_t /*hostContext*/, HostBitmap* /*bitmap*/, const uint8_t* /*row*/,
                uint32_t /*flags*/, int32_t /*rowIndex*/, int32_t /*rowCount*/, uint64_t userData) {
  ++*reinterpret_cast<uint32_t*>(uintptr_t(userData));
  return statusOk;
}

struct Loaded {
  Status status = 0;
  uint32_t rows = 0;
  bool refusedBeforeARow() const { return status == statusBadFormat && rows == 0; }
};

// The module's fltLoad through the reference host, the rows only counted.
Loaded loadFile(const std::string& path) {
  Loaded out;
  HostBitmap* bitmap = nullptr;
  EXPECT_STATUS(xwdHostBitmapCreate(0, 0, 0, 0, &bitmap), statusOk);
  LoadRequest request;
  EXPECT_STATUS(xwdHostLoadRequestInit(&request, path.c_str(), bitmap, countRow,
                                       uint64_t(uintptr_t(&out.rows)), 0),
                statusOk);
  out.status = testmodule::module().load(&request);
  xwdHostBitmapDestroy(bitmap);
  return out;
}

struct RefusalCase {
  const char* name;
  bytes header;          // header and colormap; data is added to fill the file
  Status problemStatus;  // 0: the pixels can be shown
  std::vector<std::string> named;
  bool cut = false;  // the file ends with the bytes given
};

bytes v7(const X11Fields& f, uint32_t entries = 0) {
  bytes file = testdump::x11Header(f);
  for (uint32_t k = 0; k < entries; ++k)
    testdump::append(file, testdump::x11ColorBig(k, uint16_t(k << 8), 0, 0));
  return file;
}

bytes v6(const X10Fields& f, uint32_t entries = 0) {
  bytes file = testdump::x10Header(f);
  for (uint32_t k = 0; k < entries; ++k)
    testdump::append(file, testdump::x10ColorBig(uint16_t(k), uint16_t(k << 8), 0, 0));
  return file;
}

// A 1-bit XYBitmap of 20 x 2 stored MSBFirst throughout, in units of `unit` bits.
X11Fields msbBitmap(uint32_t unit, uint32_t pad, uint32_t line) {
  return X11Fields{.pixmap_format = 0,
                   .pixmap_depth = 1,
                   .pixmap_width = 20,
                   .bitmap_unit = unit,
                   .bitmap_pad = pad,
                   .bits_per_pixel = 1,
                   .bytes_per_line = line,
                   .visual_class = 0};
}

constexpr Status moduleRefuses = statusBadFormat;
constexpr Status xRefuses = xwdPictureStatusInconsistentHeader;

const RefusalCase refusalCases[] = {
    // Version 7: the module's header checks, in their order.
    {"V7Clean", v7({}), 0, {}},
    {"V7BytesPerLine0", v7({.bytes_per_line = 0}), moduleRefuses, {"bytes_per_line 0"}},
    {"V7Width0", v7({.pixmap_width = 0}), moduleRefuses, {"pixmap_width 0"}},
    {"V7Height0", v7({.pixmap_height = 0}), moduleRefuses, {"pixmap_height 0"}},
    {"V7Ncolors256AtDepth8", v7({.ncolors = 256}, 256), 0, {}},
    {"V7Ncolors257AtDepth8", v7({.ncolors = 257}, 257), moduleRefuses, {"ncolors 257", "256"}},
    // The colormap is not what the module reads first: a short one does not
    // hide the refusal.
    {"V7Ncolors300ColormapCut", v7({.ncolors = 300}, 2), moduleRefuses, {"ncolors 300"}, true},
    {"V7Ncolors300AtDepth9",
     v7({.pixmap_depth = 9,
         .bits_per_pixel = 16,
         .bytes_per_line = 8,
         .visual_class = 0,
         .ncolors = 300},
        300),
     0,
     {}},
    {"V7Ncolors65537AtDepth16",
     v7({.pixmap_depth = 16, .bits_per_pixel = 16, .bytes_per_line = 8, .ncolors = 65537}),
     moduleRefuses,
     {"ncolors 65537", "65536"}},
    {"V7BitmapPad24", v7({.bitmap_pad = 24}), moduleRefuses, {"bitmap_pad 24"}},
    {"V7BitmapPad0", v7({.bitmap_pad = 0}), moduleRefuses, {"bitmap_pad 0"}},
    {"V7PixmapFormat3", v7({.pixmap_format = 3}), moduleRefuses, {"pixmap_format 3"}},
    {"V7HeightAboveSigned32",
     v7({.pixmap_height = 0x80000000}),
     moduleRefuses,
     {"pixmap_height 2147483648"}},
    {"V7XYPixmapDepth0",
     v7({.pixmap_format = 1, .pixmap_depth = 0}),
     moduleRefuses,
     {"XYPixmap", "pixmap_depth 0"}},
    {"V7XYPixmapDepth256",
     v7({.pixmap_format = 1, .pixmap_depth = 256}),
     moduleRefuses,
     {"XYPixmap", "pixmap_depth 256"}},
    // 8 planes of 2^28 bytes: a merged row of 2^31 bytes.
    {"V7XYPixmapMergedRowAbove2G",
     v7({.pixmap_format = 1,
         .pixmap_width = 0x80000000,
         .pixmap_height = 1,
         .bits_per_pixel = 1,
         .bytes_per_line = 0x10000000}),
     moduleRefuses,
     {"pixmap_depth 8", "plane rows of 268435456 bytes", "2147483648 bytes"}},
    // Version 7: the reader's turning of MSBFirst XYBitmap units.
    {"V7MsbBitmapUnit16Pad16", v7(msbBitmap(16, 16, 4)), 0, {}},
    {"V7MsbBitmapUnit32Pad8", v7(msbBitmap(32, 8, 4)), 0, {}},
    {"V7MsbBitmapUnit16Pad32",
     v7(msbBitmap(16, 32, 4)),
     moduleRefuses,
     {"bitmap_unit 16", "bitmap_pad 32"}},
    {"V7MsbBitmapUnit24", v7(msbBitmap(24, 8, 4)), moduleRefuses, {"bitmap_unit 24"}},
    {"V7MsbBitmapUnit0", v7(msbBitmap(0, 8, 4)), moduleRefuses, {"bitmap_unit 0"}},
    // A row of exactly one unit is not turned, whatever the unit.
    {"V7MsbBitmapOne24BitUnitARow", v7(msbBitmap(24, 8, 3)), 0, {}},
    {"V7MsbBitmapUnit64Pad8",
     v7(msbBitmap(64, 8, 8)),
     moduleRefuses,
     {"bitmap_unit 64", "bitmap_pad 8"}},
    {"V7LsbBitmapUnit24",
     v7([] {
       X11Fields f = msbBitmap(24, 8, 4);
       f.byte_order = 0;
       f.bitmap_bit_order = 0;
       return f;
     }()),
     0,
     {}},
    // Version 7: X's rules, where the module reads the file.
    {"V7BitsPerPixel12", v7({.bits_per_pixel = 12}), xRefuses, {"bits_per_pixel 12"}},
    {"V7ByteOrder2", v7({.byte_order = 2}), xRefuses, {"byte_order 2"}},
    {"V7VisualClass6", v7({.visual_class = 6}), xRefuses, {"visual_class 6"}},
    {"V7XYPixmapDepth33",
     v7({.pixmap_format = 1, .pixmap_depth = 33, .bits_per_pixel = 1}),
     xRefuses,
     {"pixmap_depth 33"}},
    {"V7BitmapUnit24OrdersApart",
     v7([] {
       X11Fields f = msbBitmap(24, 8, 4);
       f.byte_order = 0;
       return f;
     }()),
     xRefuses,
     {"bitmap_unit 24"}},
    // Version 6: the module's header checks, in their order, and its palette.
    {"V6Clean", v6({}), 0, {}},
    {"V6XYFormat3Planes", v6({.display_planes = 3, .pixmap_format = 0}), 0, {}},
    {"V6Planes9", v6({.display_planes = 9}), moduleRefuses, {"display_planes 9"}},
    {"V6Width0", v6({.pixmap_width = 0}), moduleRefuses, {"pixmap_width 0"}},
    {"V6WidthMinus3", v6({.pixmap_width = -3}), moduleRefuses, {"pixmap_width -3"}},
    {"V6Height0", v6({.pixmap_height = 0}), moduleRefuses, {"pixmap_height 0"}},
    {"V6Ncolors256", v6({.window_ncolors = 256}, 256), 0, {}},
    {"V6Ncolors257", v6({.window_ncolors = 257}, 257), moduleRefuses, {"window_ncolors 257"}},
    {"V6Ncolors300ColormapCut",
     v6({.display_planes = 9, .window_ncolors = 2}, 1),
     moduleRefuses,
     {"display_planes 9"},
     true},
    {"V6PixmapFormat2", v6({.pixmap_format = 2}), moduleRefuses, {"pixmap_format 2"}},
    {"V6Planes0", v6({.display_planes = 0}), moduleRefuses, {"display_planes 0"}},
    {"V6PlanesMinus1", v6({.display_planes = -1}), moduleRefuses, {"display_planes -1"}},
    {"V6RowBeyond32Bits",
     v6({.pixmap_width = 0x20000000}),
     moduleRefuses,
     {"pixmap_width 536870912", "display_planes 8"}},
    {"V6DisplayType4", v6({.display_type = 4}), moduleRefuses, {"display_type 4"}},
    {"V6DisplayTypeMinus1", v6({.display_type = -1}), moduleRefuses, {"display_type -1"}},
    {"V6DisplayType4NegativeNcolors",
     v6({.display_type = 4, .window_ncolors = -1}),
     moduleRefuses,
     {"display_type 4"}},
    {"V6DisplayType4WithColormap", v6({.display_type = 4, .window_ncolors = 2}, 2), 0, {}},
};

class ModuleRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(ModuleRefusal, IsSaidByTheDescription) {
  const RefusalCase& c = GetParam();
  hosttest::TempDir dir;
  const std::string path = dir.file("hostile.xwd");
  hosttest::writeFile(path, c.cut ? c.header : filled(c.header, extentOf(c.header)));
  const Described described = describeFile(path);
  const Loaded loaded = loadFile(path);
  ASSERT_STATUS(described.status, statusOk);
  EXPECT_STATUS(described.problemStatus, c.problemStatus);
  for (const std::string& part : c.named)
    EXPECT_NE(described.problem.find(part), std::string::npos) << described.problem;
  if (c.problemStatus == 0) {
    EXPECT_EQ(described.problem, "");
    EXPECT_STATUS(loaded.status, statusOk);
    EXPECT_EQ(loaded.rows, testdump::x11Fields(c.header).file_version == 7
                               ? testdump::x11Fields(c.header).pixmap_height
                               : uint32_t(testdump::x10Fields(c.header).pixmap_height));
  } else {
    EXPECT_NE(described.problem, "");
    // The module's refusal comes with the module's status; X's problems are
    // in files the module reads.
    EXPECT_EQ(loaded.refusedBeforeARow(), c.problemStatus == moduleRefuses)
        << testsupport::statusText(loaded.status) << " after " << loaded.rows << " rows";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ModuleRefusal, testing::ValuesIn(refusalCases),
                         testsupport::CaseName());

// Small valid files of both versions, each header field in turn set to
// hostile values: the description predicts statusBadFormat exactly when the
// module refuses before its first row.
struct SweepBase {
  const char* what;
  bytes file;             // header and colormap
  uint32_t fieldCount;    // fields swept from offset 0
  const uint8_t* widths;  // bytes of each field
};

constexpr uint8_t x11Widths[25] = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
                                   4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
constexpr uint8_t x10Widths[13] = {4, 4, 4, 4, 4, 4, 4, 2, 2, 2, 2, 2, 2};

std::vector<SweepBase> sweepBases() {
  X11Fields trueColour{.pixmap_depth = 24,
                       .bitmap_unit = 32,
                       .bitmap_pad = 32,
                       .bits_per_pixel = 32,
                       .bytes_per_line = 16,
                       .visual_class = 4,
                       .red_mask = 0xFF0000,
                       .green_mask = 0xFF00,
                       .blue_mask = 0xFF};
  return {
      {"v7 8-bit ZPixmap, 2 colours", v7({.colormap_entries = 2, .ncolors = 2}, 2), 25, x11Widths},
      {"v7 3-plane XYPixmap",
       v7({.pixmap_format = 1,
           .pixmap_depth = 3,
           .pixmap_width = 5,
           .bits_per_pixel = 1,
           .visual_class = 0}),
       25, x11Widths},
      {"v7 MSBFirst XYBitmap, unit 32", v7(msbBitmap(32, 32, 4)), 25, x11Widths},
      {"v7 24-bit TrueColor", v7(trueColour), 25, x11Widths},
      {"v6 8-plane ZFormat", v6({}), 13, x10Widths},
      {"v6 1-plane XYFormat, 2 colours",
       v6({.display_planes = 1, .pixmap_format = 0, .pixmap_width = 40, .window_ncolors = 2}, 2),
       13, x10Widths},
      {"v6 4-plane ZFormat, grey", v6({.display_type = 1, .display_planes = 4}), 13, x10Widths},
  };
}

TEST(ModuleRefusalSweep, BadFormatIsPredictedExactly) {
  const uint32_t hostile[] = {0,  1,   2,   3,          8,          16,        24,
                              32, 256, 257, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
  const uint32_t hostile16[] = {0, 1, 2, 3, 8, 16, 24, 32, 256, 257, 0x7FFF, 0x8000, 0xFFFF};
  hosttest::TempDir dir;
  const std::string path = dir.file("swept.xwd");
  for (const SweepBase& base : sweepBases()) {
    uint32_t offset = 0;
    for (uint32_t k = 0; k < base.fieldCount; offset += base.widths[k], ++k) {
      const uint32_t width = base.widths[k];
      for (size_t v = 0; v < std::size(hostile); ++v) {
        const uint32_t value = width == 4 ? hostile[v] : hostile16[v];
        bytes header = base.file;
        testdump::putBig(header, offset, width, value);
        SCOPED_TRACE(std::string(base.what) + ", field at " + std::to_string(offset) + " = " +
                     std::to_string(value));
        const Extent e = extentOf(header);
        const bool whole = !e.known || e.end <= wholeFileLimit;
        hosttest::writeFile(path, filled(header, e));
        const Described described = describeFile(path);
        const bool predicted =
            described.status == statusBadFormat ||
            (described.status == statusOk && described.problemStatus == statusBadFormat);
        // The data does not fit: a load is worth running where the module is
        // said to refuse, or takes little memory before it finds the file short.
        if (!whole && !predicted && e.buffers > wholeFileLimit)
          continue;
        const Loaded loaded = loadFile(path);
        if (whole || predicted)
          EXPECT_EQ(predicted, loaded.refusedBeforeARow())
              << described.problem << "; the module: " << testsupport::statusText(loaded.status)
              << " after " << loaded.rows << " rows";
        else
          EXPECT_FALSE(loaded.refusedBeforeARow()) << "the module refused; nothing was said";
      }
    }
  }
}

}  // namespace
