// xwdPictureDescribe on files written field by field: what it reports of both
// versions, the window name, the colormap, the files it cannot describe, and
// the headers whose pixels cannot be shown, each refused with its reason.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dump_bytes.h"
#include "expect_status.h"
#include "host_test_support.h"
#include "rgb_decode_support.h"
#include "x_image_writer.h"
#include "xwdpicture/pixel_description.h"

namespace {

using bytes = std::vector<uint8_t>;

// Describes the bytes as a file; the description is the caller's to release.
Status describeBytes(const bytes& file, XwdPictureDescription* description) {
  hosttest::TempDir dir;
  const std::string name = dir.file("described.xwd");
  hosttest::writeFile(name, file);
  FileHandle handle = hkOpen(name.c_str(), hkOpenRead, hkPermissionRead);
  EXPECT_NE(handle, XWD_NO_FILE);
  const Status status = xwdPictureDescribe(handle, description);
  hkClose(handle);
  return status;
}

TEST(PixelDescription, Version7FieldsColormapAndSizes) {
  ximage::Image image;
  image.format = ximage::xyPixmap;
  image.depth = 4;
  image.bitsPerPixel = 1;
  image.width = 37;
  image.height = 3;
  image.byteOrder = ximage::lsbFirst;
  image.bitmapUnit = 16;
  image.bitOrder = ximage::lsbFirst;
  image.visualClass = 3;
  image.nameBytes = std::string("xterm\0", 6);
  for (uint32_t k = 0; k < 16; ++k)
    image.colormap.push_back({k + 1, uint16_t(0x1000 * k + 1), uint16_t(0xFFFF - k), 0x8080});
  image.pixels.assign(37 * 3, 5);
  const bytes file = ximage::x11File(image);

  XwdPictureDescription d;
  ASSERT_STATUS(describeBytes(file, &d), statusOk);
  EXPECT_EQ(d.formatCode, formatX11Dump);
  EXPECT_EQ(d.layout, uint32_t(xwdPictureLayoutXYPixmap));
  EXPECT_EQ(d.width, 37u);
  EXPECT_EQ(d.height, 3u);
  EXPECT_EQ(d.depth, 4u);
  EXPECT_EQ(d.bitsPerPixel, 1u);
  EXPECT_EQ(d.byteOrder, 0u);
  EXPECT_EQ(d.bitmapUnit, 16u);
  EXPECT_EQ(d.bitmapBitOrder, 0u);
  EXPECT_EQ(d.bitmapPad, 32u);
  EXPECT_EQ(d.bytesPerLine, 8u);
  EXPECT_EQ(d.visualClass, uint32_t(xwdPicturePseudoColor));
  EXPECT_EQ(d.bitsPerRgb, 8u);
  EXPECT_EQ(d.colormapEntries, 16u);
  EXPECT_EQ(d.displayType, 0);
  EXPECT_EQ(d.notes, 0u);
  EXPECT_STREQ(d.windowName, "xterm");
  EXPECT_STREQ(d.problem, "");
  EXPECT_EQ(d.headerSize, 106u);
  EXPECT_EQ(d.dataOffset, 106u + 16 * 12);
  EXPECT_EQ(d.dataSize, 8u * 3 * 4);  // every plane
  EXPECT_EQ(d.fileSize, uint64_t(file.size()));
  EXPECT_EQ(d.fileSize, d.dataOffset + d.dataSize);
  EXPECT_EQ(d.deliveredRowBytes, 4u * 8);
  // LSBFirst files' entries are big-endian too, as every writer stores them.
  ASSERT_EQ(d.colorCount, 16u);
  ASSERT_NE(d.colors, nullptr);
  EXPECT_EQ(d.colors[0].pixel, 1u);
  EXPECT_EQ(d.colors[3].pixel, 4u);
  EXPECT_EQ(d.colors[3].red, 0x3001);
  EXPECT_EQ(d.colors[3].green, 0xFFFC);
  EXPECT_EQ(d.colors[3].blue, 0x8080);
  EXPECT_EQ(d.colors[15].flags, 7);
  EXPECT_EQ(d.colors[15].pad, 0);
  EXPECT_STATUS(xwdPictureDescriptionRelease(&d), statusOk);
  EXPECT_EQ(d.colors, nullptr);
  EXPECT_EQ(d.colorCount, 0u);
  EXPECT_STATUS(xwdPictureDescriptionRelease(&d), statusOk);  // harmless again
  EXPECT_STATUS(xwdPictureDescriptionRelease(nullptr), statusNullArgument);
}

TEST(PixelDescription, ZPixmapSizesAndMasks) {
  ximage::Image image;
  image.depth = 24;
  image.bitsPerPixel = 24;
  image.width = 5;
  image.height = 2;
  image.bytesPerLine = 20;  // slack after 15 bytes of pixels
  image.visualClass = 4;
  image.redMask = 0xFF;
  image.greenMask = 0xFF00;
  image.blueMask = 0xFF0000;
  image.pixels.assign(10, 0);
  XwdPictureDescription d;
  ASSERT_STATUS(describeBytes(ximage::x11File(image), &d), statusOk);
  EXPECT_EQ(d.layout, uint32_t(xwdPictureLayoutZPixmap));
  EXPECT_EQ(d.redMask, 0xFFu);
  EXPECT_EQ(d.greenMask, 0xFF00u);
  EXPECT_EQ(d.blueMask, 0xFF0000u);
  EXPECT_EQ(d.dataOffset, 100u);
  EXPECT_EQ(d.dataSize, 40u);
  EXPECT_EQ(d.deliveredRowBytes, 20u);
  EXPECT_EQ(d.colorCount, 0u);
  EXPECT_EQ(d.colors, nullptr);
  xwdPictureDescriptionRelease(&d);
}

TEST(PixelDescription, Version6Fields) {
  ximage::Image6 image;
  image.format = 1;
  image.planes = 4;
  image.width = 10;
  image.height = 3;
  image.displayType = 2;
  image.nameBytes = std::string("old\0", 4);
  image.colormap = {{0, 0x1234, 0x5678, 0x9ABC}, {5, 0xFFFF, 0, 0x0001}};
  image.pixels.assign(30, 1);
  const bytes file = ximage::x10File(image);
  XwdPictureDescription d;
  ASSERT_STATUS(describeBytes(file, &d), statusOk);
  EXPECT_EQ(d.formatCode, formatX10Dump);
  EXPECT_EQ(d.layout, uint32_t(xwdPictureLayoutZPixmap));
  EXPECT_EQ(d.width, 10u);
  EXPECT_EQ(d.height, 3u);
  EXPECT_EQ(d.depth, 4u);
  EXPECT_EQ(d.bitsPerPixel, 4u);
  EXPECT_EQ(d.byteOrder, 1u);
  EXPECT_EQ(d.bitmapBitOrder, 1u);
  EXPECT_EQ(d.bitmapUnit, 32u);
  EXPECT_EQ(d.bitmapPad, 32u);
  EXPECT_EQ(d.bytesPerLine, 8u);  // (10 x 4 + 31) / 32 x 4
  EXPECT_EQ(d.deliveredRowBytes, 8u);
  EXPECT_EQ(d.visualClass, uint32_t(xwdPictureNoVisualClass));
  EXPECT_EQ(d.displayType, 2);
  EXPECT_EQ(d.headerSize, 44u);
  EXPECT_EQ(d.dataOffset, 44u + 2 * 8);
  EXPECT_EQ(d.dataSize, 24u);
  EXPECT_EQ(d.fileSize, uint64_t(file.size()));
  EXPECT_STREQ(d.windowName, "old");
  EXPECT_STREQ(d.problem, "");
  ASSERT_EQ(d.colorCount, 2u);
  EXPECT_EQ(d.colors[1].pixel, 5u);
  EXPECT_EQ(d.colors[1].red, 0xFFFF);
  EXPECT_EQ(d.colors[1].blue, 0x0001);
  EXPECT_EQ(d.colors[0].green, 0x5678);
  xwdPictureDescriptionRelease(&d);

  // XYFormat: planes of 32-bit padded rows, merged into rows of the same length.
  image.format = 0;
  image.planes = 3;
  image.colormap.clear();
  ASSERT_STATUS(describeBytes(ximage::x10File(image), &d), statusOk);
  EXPECT_EQ(d.layout, uint32_t(xwdPictureLayoutXYPixmap));
  EXPECT_EQ(d.bytesPerLine, 4u);
  EXPECT_EQ(d.deliveredRowBytes, 4u);
  EXPECT_EQ(d.dataSize, 4u * 3 * 3);
  EXPECT_EQ(d.dataOffset, 44u);
  xwdPictureDescriptionRelease(&d);
}

TEST(PixelDescription, FilesThatCannotBeDescribed) {
  testdump::X11Fields v7;
  testdump::X10Fields v6;
  auto cut = [](bytes b, size_t size) {
    b.resize(size);
    return b;
  };
  testdump::X11Fields withColormap = v7;
  withColormap.ncolors = 3;
  bytes colormapCut = testdump::x11Header(withColormap);
  testdump::append(colormapCut, testdump::x11ColorBig(0, 1, 2, 3));
  testdump::append(colormapCut, cut(testdump::x11ColorBig(1, 1, 2, 3), 11));
  testdump::X10Fields v6Colormap = v6;
  v6Colormap.window_ncolors = 2;
  bytes v6ColormapCut = testdump::x10Header(v6Colormap);
  testdump::append(v6ColormapCut, testdump::x10ColorBig(0, 1, 2, 3));

  struct Case {
    const char* what;
    bytes file;
    Status status;
  };
  const Case cases[] = {
      {"empty", {}, statusReadFailed},
      {"seven bytes", {0, 0, 0, 100, 0, 0, 0}, statusReadFailed},
      {"not XWD", bytes(120, 'G'), statusBadFormat},
      {"header_size 99, version 7", testdump::x11Header({.header_size = 99}), statusBadFormat},
      {"version 5", testdump::x11Header({.file_version = 5}), statusBadFormat},
      {"header_size 39, version 6", testdump::x10Header({.header_size = 39}), statusBadFormat},
      {"version 7 cut inside the header", cut(testdump::x11Header(v7), 60), statusReadFailed},
      {"version 6 cut inside the header", cut(testdump::x10Header(v6), 30), statusReadFailed},
      {"version 7 cut inside the colormap", colormapCut, statusReadFailed},
      {"version 6 cut inside the colormap", v6ColormapCut, statusReadFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    XwdPictureDescription d;
    std::memset(&d, 0x5A, sizeof d);
    EXPECT_STATUS(describeBytes(c.file, &d), c.status);
    EXPECT_EQ(d.colors, nullptr);
    EXPECT_EQ(d.colorCount, 0u);
  }
  XwdPictureDescription d;
  EXPECT_STATUS(xwdPictureDescribe(XWD_NO_FILE, &d), statusNullArgument);
  EXPECT_STATUS(xwdPictureDescribe(XWD_NO_FILE, nullptr), statusNullArgument);
}

// A version 7 header of 100 bytes that says 6 is version 6, as the module
// tells them apart.
TEST(PixelDescription, VersionToldApartAsTheModuleDoes) {
  testdump::X10Fields f{.header_size = 100};
  XwdPictureDescription d;
  ASSERT_STATUS(describeBytes(testdump::x10Header(f), &d), statusOk);
  EXPECT_EQ(d.formatCode, formatX10Dump);
  EXPECT_EQ(d.dataOffset, 100u);
  xwdPictureDescriptionRelease(&d);
}

// More entries than a colormap holds are not read: the file is described,
// with a problem, and nothing is allocated for them.
TEST(PixelDescription, TooManyColormapEntriesAreNotRead) {
  testdump::X11Fields f{.ncolors = 65537};
  bytes file = testdump::x11Header(f);
  file.resize(file.size() + 8, 0);
  XwdPictureDescription d;
  ASSERT_STATUS(describeBytes(file, &d), statusOk);
  EXPECT_EQ(d.colorCount, 0u);
  EXPECT_EQ(d.colors, nullptr);
  EXPECT_EQ(d.dataOffset, 100u + 12 * 65537u);
  EXPECT_NE(std::string(d.problem).find("ncolors 65537"), std::string::npos) << d.problem;
  xwdPictureDescriptionRelease(&d);

  // 65536 entries are read.
  f.ncolors = 65536;
  f.pixmap_depth = 16;
  f.bits_per_pixel = 16;
  f.bytes_per_line = 8;
  file = testdump::x11Header(f);
  for (uint32_t k = 0; k < 65536; ++k)
    testdump::append(file, testdump::x11ColorBig(k, uint16_t(k), 0, 0));
  file.resize(file.size() + 16, 0);
  ASSERT_STATUS(describeBytes(file, &d), statusOk);
  EXPECT_STREQ(d.problem, "");
  ASSERT_EQ(d.colorCount, 65536u);
  EXPECT_EQ(d.colors[65535].pixel, 65535u);
  EXPECT_EQ(d.colors[65535].red, 65535);
  xwdPictureDescriptionRelease(&d);
}

// Whether the units of the widest 1-bit rows lie within them is worked out
// from the header, not pixel group by pixel group.
TEST(PixelDescription, WidestBitRowsWithTurnedUnits) {
  struct Case {
    uint32_t format, bytesPerLine;
    bool shown;
  };
  const Case cases[] = {
      {0, 0x20000000, true},
      {0, 0x1FFFFFFF, false},
      {2, 0x20000000, true},
      {2, 0x1FFFFFFE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("pixmap_format " + std::to_string(c.format) + ", bytes_per_line " +
                 std::to_string(c.bytesPerLine));
    testdump::X11Fields f{.pixmap_format = c.format, .pixmap_depth = 1, .bits_per_pixel = 1};
    f.pixmap_width = 0xFFFFFFF0;  // 0x1FFFFFFE bytes of pixels
    f.pixmap_height = 1;
    f.byte_order = 0;
    f.bitmap_unit = 32;
    f.bitmap_pad = 32;
    f.bytes_per_line = c.bytesPerLine;
    bytes file = testdump::x11Header(f);
    file.resize(file.size() + 64, 0);
    XwdPictureDescription d;
    ASSERT_STATUS(describeBytes(file, &d), statusOk);
    if (c.shown)
      EXPECT_STREQ(d.problem, "");
    else
      EXPECT_NE(std::string(d.problem).find("32-bit units"), std::string::npos) << d.problem;
    EXPECT_EQ(d.deliveredRowBytes, c.bytesPerLine);
    xwdPictureDescriptionRelease(&d);
  }
}

TEST(PixelDescription, WindowNames) {
  const std::string long300(300, 'w');
  struct Case {
    const char* what;
    std::string nameBytes;
    size_t fileCut;  // 0: whole file
    std::string name;
    uint32_t notes;
  };
  const Case cases[] = {
      {"none", "", 0, "", 0},
      {"short", std::string("xterm\0", 6), 0, "xterm", 0},
      {"bytes after the terminator", std::string("ab\0cd\0", 6), 0, "ab", 0},
      {"255 bytes and a terminator", std::string(255, 'n') + '\0', 0, std::string(255, 'n'), 0},
      {"255 bytes, not terminated", std::string(255, 'n'), 0, std::string(255, 'n'), 0},
      {"256 bytes and a terminator", std::string(256, 'n') + '\0', 0, std::string(255, 'n'),
       xwdPictureNoteNameCut},
      {"300 bytes", long300 + '\0', 0, std::string(255, 'w'), xwdPictureNoteNameCut},
      {"not terminated", "hello", 0, "hello", 0},
      {"cut by the end of the file", std::string("truncated\0", 10), 104, "trun", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ximage::Image image;
    image.visualClass = 0;
    image.nameBytes = c.nameBytes;
    image.pixels = {1};
    bytes file = ximage::x11File(image);
    if (c.fileCut)
      file.resize(c.fileCut);
    XwdPictureDescription d;
    ASSERT_STATUS(describeBytes(file, &d), statusOk);
    EXPECT_EQ(std::string(d.windowName), c.name);
    EXPECT_EQ(d.windowName[XWD_PICTURE_NAME_BYTES - 1], '\0');
    EXPECT_EQ(d.notes, c.notes);
    EXPECT_EQ(d.headerSize, 100 + c.nameBytes.size());
    xwdPictureDescriptionRelease(&d);
  }
  // Version 6 names lie after the 40-byte header the same way.
  ximage::Image6 old;
  old.nameBytes = std::string(270, 'v');
  old.pixels = {0};
  XwdPictureDescription d;
  ASSERT_STATUS(describeBytes(ximage::x10File(old), &d), statusOk);
  EXPECT_EQ(std::string(d.windowName), std::string(255, 'v'));
  EXPECT_EQ(d.notes, uint32_t(xwdPictureNoteNameCut));
  xwdPictureDescriptionRelease(&d);
}

TEST(PixelDescription, NoteTexts) {
  for (uint32_t note :
       {xwdPictureNoteColoursWithoutColormap, xwdPictureNoteNoMasks, xwdPictureNoteNameCut}) {
    const char* text = nullptr;
    EXPECT_STATUS(xwdPictureNoteText(note, &text), statusOk);
    ASSERT_NE(text, nullptr);
    EXPECT_GT(std::strlen(text), 10u);
  }
  const char* text = "x";
  EXPECT_STATUS(xwdPictureNoteText(8, &text), statusBadFormat);
  EXPECT_EQ(text, nullptr);
  EXPECT_STATUS(
      xwdPictureNoteText(xwdPictureNoteColoursWithoutColormap | xwdPictureNoteNoMasks, &text),
      statusBadFormat);
  EXPECT_STATUS(xwdPictureNoteText(xwdPictureNoteNoMasks, nullptr), statusNullArgument);
}

// Headers the module may read but whose pixels have no meaning X gives them:
// described, with a reason naming the fields, and refused by the converter
// and the RGB load as an inconsistent header.
struct Refusal {
  const char* what;
  bytes file;
  std::vector<std::string> named;  // parts of the reason
};

// An 8-bit ZPixmap of 4 x 2, PseudoColor, but for the given fields.
bytes x11With(const testdump::X11Fields& f, size_t dataBytes = 64) {
  bytes file = testdump::x11Header(f);
  for (uint32_t k = 0; k < f.ncolors && k < 16; ++k)
    testdump::append(file, testdump::x11ColorBig(k, 0, 0, 0));
  file.resize(file.size() + dataBytes, 0);
  return file;
}

bytes x10With(const testdump::X10Fields& f) {
  bytes file = testdump::x10Header(f);
  file.resize(file.size() + 64, 0);
  return file;
}

std::vector<Refusal> refusals() {
  return {
      {"bits_per_pixel 12", x11With({.bits_per_pixel = 12}), {"bits_per_pixel 12"}},
      {"pixmap_depth 0", x11With({.pixmap_depth = 0}), {"pixmap_depth 0"}},
      {"pixmap_depth above bits_per_pixel",
       x11With({.pixmap_depth = 9}),
       {"pixmap_depth 9", "bits_per_pixel 8"}},
      {"bytes_per_line too short",
       x11With({.bytes_per_line = 3}),
       {"bytes_per_line 3", "4 pixels"}},
      {"24-bit pixels in rows of 3 x width - 1",
       x11With({.pixmap_depth = 24, .bits_per_pixel = 24, .bytes_per_line = 11, .visual_class = 4}),
       {"bytes_per_line 11"}},
      {"XYBitmap of depth 2",
       x11With({.pixmap_format = 0, .pixmap_depth = 2}),
       {"XYBitmap", "pixmap_depth 2"}},
      {"XYPixmap of 33 planes",
       x11With({.pixmap_format = 1, .pixmap_depth = 33}),
       {"XYPixmap", "pixmap_depth 33"}},
      {"XYPixmap plane rows shorter than their pixels",
       x11With({.pixmap_format = 1, .pixmap_depth = 2, .pixmap_width = 40, .bytes_per_line = 4}),
       {"bytes_per_line 4", "40 pixels"}},
      {"byte_order 2", x11With({.byte_order = 2}), {"byte_order 2"}},
      {"bitmap_bit_order 3", x11With({.bitmap_bit_order = 3}), {"bitmap_bit_order 3"}},
      {"visual_class 6", x11With({.visual_class = 6}), {"visual_class 6"}},
      {"pixmap_format 3", x11With({.pixmap_format = 3}), {"pixmap_format 3"}},
      {"pixmap_width 0", x11With({.pixmap_width = 0}), {"pixmap_width 0"}},
      {"pixmap_height 0", x11With({.pixmap_height = 0}), {"pixmap_height 0"}},
      {"one mask 0",
       x11With({.pixmap_depth = 16,
                .bits_per_pixel = 16,
                .bytes_per_line = 8,
                .visual_class = 4,
                .red_mask = 0xF800,
                .blue_mask = 0x1F}),
       {"green_mask"}},
      {"a mask of two runs",
       x11With({.pixmap_depth = 16,
                .bits_per_pixel = 16,
                .bytes_per_line = 8,
                .visual_class = 5,
                .red_mask = 0xF0F0,
                .green_mask = 0x0F00,
                .blue_mask = 0x000F}),
       {"red_mask 0xf0f0"}},
      {"a mask of 17 bits",
       x11With({.pixmap_depth = 32,
                .bits_per_pixel = 32,
                .bytes_per_line = 16,
                .visual_class = 4,
                .red_mask = 0xFFFF8000,
                .green_mask = 0x7F00,
                .blue_mask = 0xFF}),
       {"red_mask 0xffff8000", "16 bits"}},
      {"a mask above the depth",
       x11With({.pixmap_depth = 16,
                .bits_per_pixel = 32,
                .bytes_per_line = 16,
                .visual_class = 4,
                .red_mask = 0x1F0000,
                .green_mask = 0x7E0,
                .blue_mask = 0x1F}),
       {"red_mask 0x1f0000", "pixmap_depth 16"}},
      {"overlapping masks",
       x11With({.pixmap_depth = 16,
                .bits_per_pixel = 16,
                .bytes_per_line = 8,
                .visual_class = 4,
                .red_mask = 0xF800,
                .green_mask = 0x0FE0,
                .blue_mask = 0x1F}),
       {"red_mask 0xf800", "green_mask 0xfe0", "overlap"}},
      {"TrueColor of 2 bits without masks",
       x11With({.pixmap_depth = 2, .bits_per_pixel = 4, .visual_class = 4}),
       {"TrueColor", "pixmap_depth 2"}},
      {"a colormap for 24-bit pixels",
       x11With({.pixmap_depth = 24,
                .bits_per_pixel = 32,
                .bytes_per_line = 16,
                .visual_class = 2,
                .ncolors = 2}),
       {"StaticColor", "ncolors 2", "pixmap_depth 24"}},
      {"ncolors above 65536", x11With({.ncolors = 70000}), {"ncolors 70000"}},
      {"bitmap_unit 24 where the orders differ",
       x11With({.pixmap_format = 0,
                .pixmap_depth = 1,
                .bitmap_unit = 24,
                .bitmap_bit_order = 0,
                .bits_per_pixel = 1}),
       {"bitmap_unit 24"}},
      {"1-bit rows of a unit and a half",
       x11With({.pixmap_format = 2,
                .pixmap_depth = 1,
                .pixmap_width = 40,
                .byte_order = 0,
                .bitmap_unit = 32,
                .bitmap_pad = 8,
                .bits_per_pixel = 1,
                .bytes_per_line = 6}),
       {"bytes_per_line 6", "32-bit units"}},
      {"version 6: display_planes 9", x10With({.display_planes = 9}), {"display_planes 9"}},
      {"version 6: display_planes 0", x10With({.display_planes = 0}), {"display_planes 0"}},
      {"version 6: pixmap_format 2", x10With({.pixmap_format = 2}), {"pixmap_format 2"}},
      {"version 6: pixmap_format 7", x10With({.pixmap_format = 7}), {"pixmap_format 7"}},
      {"version 6: pixmap_width -3", x10With({.pixmap_width = -3}), {"pixmap_width -3"}},
      {"version 6: rows longer than 32 bits count",
       x10With({.pixmap_width = 0x20000000}),
       {"pixmap_width 536870912", "display_planes 8"}},
  };
}

TEST(PixelDescription, HeadersWhosePixelsCannotBeShown) {
  for (const Refusal& c : refusals()) {
    SCOPED_TRACE(c.what);
    XwdPictureDescription d;
    ASSERT_STATUS(describeBytes(c.file, &d), statusOk);
    const std::string problem = d.problem;
    for (const std::string& part : c.named)
      EXPECT_NE(problem.find(part), std::string::npos) << problem;
    EXPECT_EQ(problem.find('\n'), std::string::npos);
    XwdPictureRgbConverter* converter = reinterpret_cast<XwdPictureRgbConverter*>(&d);
    EXPECT_STATUS(xwdPictureRgbConverterCreate(&d, nullptr, &converter),
                  xwdPictureStatusInconsistentHeader);
    EXPECT_EQ(converter, nullptr);
    // A load fails as the description says, before the module reads a row:
    // with the module's own status where it refuses the header itself.
    const Status expected = d.problemStatus;
    EXPECT_TRUE(expected == statusBadFormat || expected == xwdPictureStatusInconsistentHeader)
        << expected;
    xwdPictureDescriptionRelease(&d);
    const rgbtest::Decoded got = rgbtest::decode(c.file);
    EXPECT_STATUS(got.load, expected);
    EXPECT_EQ(got.rows, 0u);
  }
}

}  // namespace
