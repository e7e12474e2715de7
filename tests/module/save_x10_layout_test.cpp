// The bytes of version 6 files as fltSave writes them, read back at the
// literal offsets of the format, against the values tabled per depth.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_names.h"
#include "clean_books.h"
#include "dump_bytes.h"
#include "expect_bytes.h"
#include "expect_status.h"
#include "fake_kernel.h"
#include "save_scripted_host.h"

namespace {

using testsupport::PrintTo;

using savehost::bigAt;
using savehost::Save;

struct X10Case {
  int32_t bits;
  int32_t formatCode;
  int32_t width, height, rowBytes;
  // dataOffset is where the rows start: 40 header bytes plus 8 for each colormap entry. 16 colours
  // give 168 and 256 give 2088.
  uint32_t displayType, colors, dataOffset;
};
// Width and height are part of the name because the oversized cases repeat a format code and depth
// that the table already has.
std::string caseName(const X10Case& c) {
  return "Code" + std::to_string(c.formatCode) + "Bits" + std::to_string(c.bits) + "Width" +
         std::to_string(c.width) + "Height" + std::to_string(c.height);
}

// In the last two cases a width of 65546 must read back as 10 in the window field and a height of
// 65539 as 3, while the 32-bit pixmap fields keep the full size.
const X10Case x10Cases[] = {
    {1, formatX10Dump, 10, 3, 4, 1, 2, 56},
    {4, formatX10Dump, 10, 3, 8, 3, 16, 168},
    {8, formatX10Dump, 10, 3, 12, 3, 256, 2088},
    {1, formatX10DumpAlt, 10, 3, 4, 1, 2, 56},
    {4, formatX10DumpAlt, 10, 3, 8, 3, 16, 168},
    {8, formatX10DumpAlt, 10, 3, 12, 3, 256, 2088},
    // The window fields hold only the low 16 bits of the size.
    {8, formatX10Dump, 65536 + 10, 2, 65548, 3, 256, 2088},
    {1, formatX10Dump, 4, 65536 + 3, 4, 1, 2, 56},
};

using X10Layout = fake::CleanBooksCaseTest<X10Case>;

TEST_P(X10Layout, HeaderColormapAndRowsAtTheirOffsets) {
  const X10Case& c = GetParam();
  Save save;
  save.formatCode = c.formatCode;
  save.bitsPerPixel = c.bits;
  save.sourceHeight = c.height;
  save.host.width = c.width;
  save.host.height = c.height;
  save.host.bytesPerLine = c.rowBytes;
  save.host.contextColors = 1u << c.bits;
  ASSERT_STATUS(save.run(), statusOk);
  const std::vector<uint8_t>& file = fake::kernel().files["out.xwd"];
  ASSERT_EQ(file.size(), c.dataOffset + uint64_t(c.height) * uint32_t(c.rowBytes));

  struct Expected {
    uint32_t offset, width;
    uint64_t value;
    const char* field;
  };
  const Expected fields[] = {
      {0, 4, 40, "header_size"},
      {4, 4, 6, "file_version"},
      {8, 4, c.displayType, "display_type"},
      {12, 4, uint32_t(c.bits), "display_planes"},
      {16, 4, 1, "pixmap_format"},
      {20, 4, uint32_t(c.width), "pixmap_width"},
      {24, 4, uint32_t(c.height), "pixmap_height"},
      {28, 2, uint32_t(c.width) & 0xFFFF, "window_width"},
      {30, 2, uint32_t(c.height) & 0xFFFF, "window_height"},
      {32, 2, 0, "window_x"},
      {34, 2, 0, "window_y"},
      {36, 2, 0, "window_bdrwidth"},
      {38, 2, c.colors, "window_ncolors"},
  };
  for (const Expected& f : fields)
    EXPECT_EQ(bigAt(file, f.offset, f.width), f.value) << f.field << " at " << f.offset;

  // Entry i describes pixel i; components hold their 8-bit value in both bytes.
  for (uint32_t i = 0; i < c.colors; ++i) {
    size_t at = 40 + 8 * i;
    ColorQuad quad = savehost::contextQuad(i);
    EXPECT_EQ(bigAt(file, at, 2), i) << "pixel of entry " << i;
    EXPECT_EQ(bigAt(file, at + 2, 2), quad.red * 257u) << "red of entry " << i;
    EXPECT_EQ(bigAt(file, at + 4, 2), quad.green * 257u) << "green of entry " << i;
    EXPECT_EQ(bigAt(file, at + 6, 2), quad.blue * 257u) << "blue of entry " << i;
  }

  // First, second and last rows suffice for the tall case.
  for (int32_t r : {0, 1, c.height - 1}) {
    std::vector<uint8_t> want = savehost::rowContent(r, uint32_t(c.rowBytes));
    size_t at = c.dataOffset + size_t(r) * uint32_t(c.rowBytes);
    std::vector<uint8_t> have(file.begin() + at, file.begin() + at + c.rowBytes);
    EXPECT_BYTES(have, want) << "row " << r;
  }

  std::vector<fake::Call> opens = fake::callsOf(fake::Service::open);
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].args, (std::vector<uint64_t>{0x102, 0x80}));
  std::vector<uint64_t> seeks;
  for (const fake::Call& call : fake::callsOf(fake::Service::seek)) {
    EXPECT_EQ(call.args[2], 0u) << "origin";
    seeks.push_back(call.args[1]);
  }
  EXPECT_EQ(seeks, (std::vector<uint64_t>{0, 40, c.dataOffset}));
  std::vector<fake::Call> writes = fake::callsOf(fake::Service::write);
  ASSERT_EQ(writes.size(), 2u + uint32_t(c.height));
  EXPECT_EQ(writes[0].args[1], 40u);
  EXPECT_EQ(writes[1].args[1], 8u * c.colors);
  EXPECT_EQ(fake::callsOf(fake::Service::close).size(), 1u);
  EXPECT_EQ(fake::kernel().calls.back().service, fake::Service::close);
}

INSTANTIATE_TEST_SUITE_P(EveryDepth, X10Layout, testing::ValuesIn(x10Cases),
                         testsupport::CaseName());

TEST(X10Header, ColormapEntriesAreBigEndianWithTheirOwnPixelAndWideComponents) {
  fake::reset();
  Save save;
  save.formatCode = formatX10Dump;
  save.bitsPerPixel = 4;
  save.host.contextColors = 16;
  save.host.colors.assign(16, ColorQuad{0x11, 0x22, 0x33, 0x44});
  save.host.colors[15] = ColorQuad{0xFF, 0x00, 0x80, 0x00};
  ASSERT_STATUS(save.run(), statusOk);
  const std::vector<uint8_t>& file = fake::kernel().files["out.xwd"];
  EXPECT_EQ(testdump::hex({file.begin() + 40, file.begin() + 48}), "00 00 33 33 22 22 11 11");
  EXPECT_EQ(testdump::hex({file.begin() + 40 + 8 * 15, file.begin() + 48 + 8 * 15}),
            "00 0F 80 80 00 00 FF FF");
  EXPECT_EQ(fake::leftovers(), "");
}

}  // namespace
