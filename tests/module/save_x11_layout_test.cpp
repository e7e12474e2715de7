// The bytes of version 7 files as fltSave writes them, read back at the
// literal offsets of the format, against the values tabled per depth.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_names.h"
#include "clean_books.h"
#include "dump_bytes.h"
#include "expect_status.h"
#include "fake_kernel.h"
#include "save_scripted_host.h"

namespace {

using testsupport::PrintTo;

using savehost::bigAt;
using savehost::Callback;
using savehost::Save;

constexpr int32_t width = 10, height = 3;

struct X11Case {
  int32_t bits;
  int32_t rowBytes;  // bytesPerLine of the converted bitmap
  uint32_t bytesPerLine, visualClass, redMask, greenMask, blueMask, bitsPerRgb, colors;
  uint32_t dataOffset;
};
std::string caseName(const X11Case& c) {
  return "Bits" + std::to_string(c.bits);
}

// The 32-bit row carries trailing bytes, so that the header's W x 4 and the
// row length written can be told apart.
// The header is 101 bytes: its 100 of fields and the NUL of an empty window
// name, which header_size counts.
const X11Case x11Cases[] = {
    {1, 4, 4, 1, 0, 0, 0, 0, 2, 125},
    {4, 8, 8, 3, 0, 0, 0, 0, 16, 293},
    {8, 12, 12, 3, 0, 0, 0, 0, 256, 101 + 12 * 256},
    {16, 20, 20, 4, 0xF800, 0x07E0, 0x001F, 6, 0, 101},
    {24, 32, 32, 4, 0xFF0000, 0xFF00, 0xFF, 8, 0, 101},
    {32, 44, 40, 4, 0xFF0000, 0xFF00, 0xFF, 8, 0, 101},
};

using X11Layout = fake::CleanBooksCaseTest<X11Case>;

TEST_P(X11Layout, HeaderColormapAndRowsAtTheirOffsets) {
  const X11Case& c = GetParam();
  Save save;
  save.bitsPerPixel = c.bits;
  save.sourceHeight = height;
  save.host.width = width;
  save.host.height = height;
  save.host.bytesPerLine = c.rowBytes;
  save.host.contextColors = c.bits <= 8 ? 1u << c.bits : 0;
  ASSERT_STATUS(save.run(), statusOk);
  const std::vector<uint8_t>& file = fake::kernel().files["out.xwd"];
  ASSERT_EQ(file.size(), c.dataOffset + height * uint32_t(c.rowBytes));

  struct Expected {
    uint32_t offset;
    uint32_t value;
    const char* field;
  };
  const Expected fields[] = {
      {0, 101, "header_size"},
      {4, 7, "file_version"},
      {8, 2, "pixmap_format"},
      {12, uint32_t(c.bits), "pixmap_depth"},
      {16, width, "pixmap_width"},
      {20, height, "pixmap_height"},
      {24, 0, "xoffset"},
      {28, 1, "byte_order"},
      {32, 8, "bitmap_unit"},
      {36, 1, "bitmap_bit_order"},
      {40, 16, "bitmap_pad"},
      {44, uint32_t(c.bits), "bits_per_pixel"},
      {48, c.bytesPerLine, "bytes_per_line"},
      {52, c.visualClass, "visual_class"},
      {56, c.redMask, "red_mask"},
      {60, c.greenMask, "green_mask"},
      {64, c.blueMask, "blue_mask"},
      {68, c.bitsPerRgb, "bits_per_rgb"},
      {72, c.colors, "colormap_entries"},
      {76, c.colors, "ncolors"},
      {80, width, "window_width"},
      {84, height, "window_height"},
      {88, 0, "window_x"},
      {92, 0, "window_y"},
      {96, 0, "window_bdrwidth"},
  };
  for (const Expected& f : fields)
    EXPECT_EQ(bigAt(file, f.offset, 4), f.value) << f.field << " at " << f.offset;
  EXPECT_EQ(file[100], 0) << "the window name's NUL";

  // Entry i describes pixel i; components hold their 8-bit value in both bytes.
  for (uint32_t i = 0; i < c.colors; ++i) {
    size_t at = 101 + 12 * i;
    ColorQuad quad = savehost::contextQuad(i);
    EXPECT_EQ(bigAt(file, at, 4), i) << "pixel of entry " << i;
    EXPECT_EQ(bigAt(file, at + 4, 2), quad.red * 257u) << "red of entry " << i;
    EXPECT_EQ(bigAt(file, at + 6, 2), quad.green * 257u) << "green of entry " << i;
    EXPECT_EQ(bigAt(file, at + 8, 2), quad.blue * 257u) << "blue of entry " << i;
    EXPECT_EQ(file[at + 10], 7) << "flags of entry " << i;
    EXPECT_EQ(file[at + 11], 0) << "pad of entry " << i;
  }

  for (int32_t r = 0; r < height; ++r) {
    std::vector<uint8_t> want = savehost::rowContent(r, uint32_t(c.rowBytes));
    std::vector<uint8_t> have(file.begin() + c.dataOffset + r * c.rowBytes,
                              file.begin() + c.dataOffset + (r + 1) * c.rowBytes);
    EXPECT_EQ(testdump::hex(have), testdump::hex(want)) << "row " << r;
  }

  // Created for writing; positioned from the start before the header, the
  // colormap and the rows; one write for each of them, the header's name
  // written with its fields.
  std::vector<fake::Call> opens = fake::callsOf(fake::Service::open);
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].name, "out.xwd");
  EXPECT_EQ(opens[0].args, (std::vector<uint64_t>{0x102, 0x80}));
  std::vector<uint64_t> seeks, writes;
  for (const fake::Call& call : fake::callsOf(fake::Service::seek)) {
    EXPECT_EQ(call.args[2], 0u) << "origin";
    seeks.push_back(call.args[1]);
  }
  for (const fake::Call& call : fake::callsOf(fake::Service::write))
    writes.push_back(call.args[1]);
  std::vector<uint64_t> wantSeeks{0}, wantWrites{101};
  if (c.colors) {
    wantSeeks.push_back(101);
    wantWrites.push_back(12 * c.colors);
  }
  wantSeeks.push_back(c.dataOffset);
  for (int32_t r = 0; r < height; ++r)
    wantWrites.push_back(uint32_t(c.rowBytes));
  EXPECT_EQ(seeks, wantSeeks);
  EXPECT_EQ(writes, wantWrites);
  EXPECT_EQ(fake::callsOf(fake::Service::close).size(), 1u);
  EXPECT_EQ(fake::kernel().calls.back().service, fake::Service::close);
  // The header's scratch copy is the only block of the save.
  EXPECT_EQ(fake::callsOf(fake::Service::alloc).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(EveryDepth, X11Layout, testing::ValuesIn(x11Cases),
                         testsupport::CaseName());

TEST(X11Header, BitmapPadFollowsTheWidthAlone) {
  struct PadCase {
    int32_t width;
    uint32_t pad;
  };
  const PadCase pads[] = {{8, 32}, {9, 8}, {10, 16}, {11, 8}, {1, 8}, {2, 16}, {3, 8}, {4, 32}};
  for (const PadCase& p : pads) {
    for (int32_t bits : {1, 4, 8, 16, 24, 32}) {
      fake::reset();
      Save save;
      save.bitsPerPixel = bits;
      save.host.width = p.width;
      // Row lengths that would give other pads if the pad followed them.
      save.host.bytesPerLine = bits == 32 ? p.width * 4 : 6;
      save.host.contextColors = bits <= 8 ? 1u << bits : 0;
      ASSERT_STATUS(save.run(), statusOk);
      EXPECT_EQ(bigAt(fake::kernel().files["out.xwd"], 40, 4), p.pad)
          << "width " << p.width << " at " << bits << " bits";
    }
  }
  EXPECT_EQ(fake::leftovers(), "");
}

TEST(X11Header, ColormapEntriesAreBigEndianWithTheirOwnPixelAndWideComponents) {
  fake::reset();
  Save save;
  save.bitsPerPixel = 8;
  save.host.colors.assign(256, ColorQuad{0x11, 0x22, 0x33, 0x44});
  save.host.colors[255] = ColorQuad{0xFF, 0x00, 0x80, 0x00};
  ASSERT_STATUS(save.run(), statusOk);
  const std::vector<uint8_t>& file = fake::kernel().files["out.xwd"];
  std::vector<uint8_t> first(file.begin() + 101, file.begin() + 113);
  EXPECT_EQ(testdump::hex(first), "00 00 00 00 33 33 22 22 11 11 07 00");
  std::vector<uint8_t> last(file.begin() + 101 + 12 * 255, file.begin() + 101 + 12 * 256);
  EXPECT_EQ(testdump::hex(last), "00 00 00 FF 80 80 00 00 FF FF 07 00");
  EXPECT_EQ(fake::leftovers(), "");
}

TEST(X11Header, HeaderTakesItsSizeFromTheConvertedBitmapAndRowsFromTheSource) {
  // The converted bitmap's height and row order describe the picture; the
  // source bitmap's decide which rows are fetched.
  fake::reset();
  Save save;
  save.bitsPerPixel = 24;
  save.sourceHeight = 3;
  save.host.height = 5;
  save.host.rowOrder = rowOrderReversed;
  save.host.bytesPerLine = 12;
  ASSERT_STATUS(save.run(), statusOk);
  const std::vector<uint8_t>& file = fake::kernel().files["out.xwd"];
  EXPECT_EQ(bigAt(file, 20, 4), 5u);
  EXPECT_EQ(bigAt(file, 84, 4), 5u);
  std::vector<int32_t> fetched;
  for (const savehost::Event& e : save.eventsOf(Callback::fetch))
    fetched.push_back(e.rowIndex);
  EXPECT_EQ(fetched, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(file.size(), 101u + 3 * 12);
  EXPECT_EQ(fake::leftovers(), "");
}

}  // namespace
