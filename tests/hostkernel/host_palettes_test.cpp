// The palette services for every class of argument a header can carry, seen
// as a host sees them: through the copy a bitmap keeps.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "case_names.h"
#include "expect_status.h"
#include "xwdfilter/host_kernel.h"
#include "xwdhost/host_kernel_reference.h"

namespace {

using testsupport::PrintTo;

// Makes palettes through the services, sets them on a one-pixel bitmap and reads back the copy
// which that bitmap keeps, since a palette handle is not looked into directly. A table of cases
// covers the grey and fixed palettes, and separate tests cover palettes built from given colours,
// replacing and clearing them, and refused arguments. Whoever receives a handle must free it,
// passing a line number and this file name. The helper contents does that for its caller.
const char16_t here[] = u"tests/hostkernel/host_palettes_test.cpp";

// One pixel is enough, as only the palette of this bitmap is ever looked at.
struct Bitmap {
  HostBitmap* bitmap = nullptr;
  Bitmap() { EXPECT_STATUS(xwdHostBitmapCreate(1, 1, 8, 4, &bitmap), statusOk); }
  ~Bitmap() { xwdHostBitmapDestroy(bitmap); }
  XwdHostPaletteCopy palette() const {
    XwdHostPaletteCopy copy;
    // The copy is filled with 0xEE first, so every zero that a test expects must have been written
    // by the call.
    std::memset(&copy, 0xEE, sizeof copy);
    EXPECT_STATUS(xwdHostBitmapPalette(bitmap, &copy), statusOk);
    return copy;
  }
};

// The colours a palette holds, freed once read.
std::vector<ColorQuad> contents(PaletteHandle palette) {
  // This helper takes over the handle: the caller must neither use nor free it afterwards.
  Bitmap b;
  // 256 is only the entry count to record. The number of colours returned comes from colorCount,
  // which follows the palette itself.
  EXPECT_STATUS(hkSetBitmapPalette(b.bitmap, palette, 256), statusOk);
  // The palette is freed before the copy is read, so the colours must come from what the bitmap
  // kept for itself.
  hkFreePalette(palette, __LINE__, here);
  XwdHostPaletteCopy copy = b.palette();
  EXPECT_EQ(copy.hasPalette, 1);
  return std::vector<ColorQuad>(copy.colors, copy.colors + copy.colorCount);
}

// One expected entry. The reserved byte has no place here because the test requires it to be 0 for
// every entry.
struct Rgb {
  int index;
  uint8_t red, green, blue;
};

// bits is the argument given to the service and colorCount the number of colours expected back.
// samples may be empty when the general checks are enough.
struct PaletteCase {
  const char* name;
  PaletteHandle (*service)(int32_t);
  int32_t bits;
  int32_t colorCount;
  std::vector<Rgb> samples;
};

class GeneratedPalettes : public testing::TestWithParam<PaletteCase> {};

TEST_P(GeneratedPalettes, GiveTheDocumentedColours) {
  const PaletteCase& c = GetParam();
  PaletteHandle palette = c.service(c.bits);
  ASSERT_NE(palette, nullptr) << "every bit count has a palette, even an empty one";
  std::vector<ColorQuad> colors = contents(palette);
  // The size must be right before the samples are used, since they index the vector without a
  // check.
  ASSERT_EQ(int32_t(colors.size()), c.colorCount);
  for (const Rgb& s : c.samples) {
    const ColorQuad& q = colors[size_t(s.index)];
    EXPECT_EQ(q.red, s.red) << "entry " << s.index;
    EXPECT_EQ(q.green, s.green) << "entry " << s.index;
    EXPECT_EQ(q.blue, s.blue) << "entry " << s.index;
  }
  for (size_t i = 0; i < colors.size(); ++i) {
    EXPECT_EQ(colors[i].reserved, 0) << "entry " << i;
  }
  // A grey ramp must rise strictly and end at 255. With 256 entries of 8 bits that leaves one
  // possibility, entry i equal to i, so several grey cases need no samples.
  if (c.service == hkGreyPalette) {
    for (size_t i = 0; i < colors.size(); ++i) {
      EXPECT_TRUE(colors[i].red == colors[i].green && colors[i].green == colors[i].blue);
      if (i > 0) {
        EXPECT_GT(colors[i].red, colors[i - 1].red) << "a rising ramp at " << i;
      }
    }
    // A bit count of zero or less gives no colours, and back() must not be called on an empty
    // vector.
    if (!colors.empty()) {
      EXPECT_EQ(colors.back().red, 255);
    }
  }
}

const Rgb black{0, 0, 0, 0};

// Up to 8 bits the count is 2 to the power of bits, above that it stays 256, and for zero or
// negative bits it is 0. INT32_MAX and INT32_MIN are there because shifting by such a number is
// undefined, so the service must limit it first. Grey steps are 255 / (count - 1): 85 or 0x55 for
// 2 bits, 17 or 0x11 for 4. In the fixed 8-bit palette an index holds three bits of red, three of
// green and two of blue: 0x24 is 001 001 00, so red and green are at level 1 of 7, about 36 or
// 0x24.
INSTANTIATE_TEST_SUITE_P(
    Table, GeneratedPalettes,
    testing::Values(PaletteCase{"grey 1 bit", hkGreyPalette, 1, 2, {black, {1, 255, 255, 255}}},
                    PaletteCase{"grey 2 bits", hkGreyPalette, 2, 4, {black, {1, 0x55, 0x55, 0x55}}},
                    PaletteCase{"grey 4 bits", hkGreyPalette, 4, 16, {{1, 0x11, 0x11, 0x11}}},
                    PaletteCase{"grey 8 bits", hkGreyPalette, 8, 256, {{128, 128, 128, 128}}},
                    PaletteCase{"grey 16 bits", hkGreyPalette, 16, 256, {{77, 77, 77, 77}}},
                    PaletteCase{"grey 24 bits", hkGreyPalette, 24, 256, {}},
                    PaletteCase{"grey 32 bits", hkGreyPalette, 32, 256, {}},
                    PaletteCase{"grey 255 bits", hkGreyPalette, 255, 256, {}},
                    PaletteCase{"grey 2^31-1 bits", hkGreyPalette, INT32_MAX, 256, {}},
                    PaletteCase{"grey 0 bits", hkGreyPalette, 0, 0, {}},
                    PaletteCase{"grey -1 bits", hkGreyPalette, -1, 0, {}},
                    PaletteCase{"grey -2^31 bits", hkGreyPalette, INT32_MIN, 0, {}},
                    PaletteCase{"fixed 1 bit", hkFixedPalette, 1, 2, {black, {1, 255, 255, 255}}},
                    PaletteCase{"fixed 2 bits",
                                hkFixedPalette,
                                2,
                                4,
                                {black, {1, 0, 255, 0}, {2, 255, 0, 0}, {3, 255, 255, 0}}},
                    PaletteCase{
                        "fixed 3 bits",
                        hkFixedPalette,
                        3,
                        8,
                        {{1, 0, 0, 255}, {2, 0, 255, 0}, {4, 255, 0, 0}, {7, 255, 255, 255}}},
                    PaletteCase{"fixed 4 bits",
                                hkFixedPalette,
                                4,
                                16,
                                {black,
                                 {1, 0, 0, 0xAA},
                                 {6, 0xAA, 0x55, 0},
                                 {9, 0x55, 0x55, 0xFF},
                                 {14, 0xFF, 0xFF, 0x55},
                                 {15, 255, 255, 255}}},
                    PaletteCase{"fixed 5 bits", hkFixedPalette, 5, 32, {{31, 255, 255, 255}}},
                    PaletteCase{"fixed 8 bits",
                                hkFixedPalette,
                                8,
                                256,
                                {black,
                                 {0xE0, 255, 0, 0},
                                 {0x1C, 0, 255, 0},
                                 {0x03, 0, 0, 255},
                                 {0x24, 0x24, 0x24, 0},
                                 {0xFF, 255, 255, 255}}},
                    PaletteCase{"fixed 16 bits", hkFixedPalette, 16, 256, {{0xE0, 255, 0, 0}}},
                    PaletteCase{"fixed 24 bits", hkFixedPalette, 24, 256, {{0x1C, 0, 255, 0}}},
                    PaletteCase{"fixed 32 bits", hkFixedPalette, 32, 256, {{0x03, 0, 0, 255}}},
                    PaletteCase{"fixed 2^31-1 bits", hkFixedPalette, INT32_MAX, 256, {}},
                    PaletteCase{"fixed 0 bits", hkFixedPalette, 0, 0, {}},
                    PaletteCase{"fixed -5 bits", hkFixedPalette, -5, 0, {}},
                    PaletteCase{"fixed -2^31 bits", hkFixedPalette, INT32_MIN, 0, {}}),
    testsupport::CaseName());

TEST(PaletteFromColors, CopiesCountColoursAndRefusesWhatCannotBe) {
  // There is one colour more than a palette can hold, so the refusal of 257 below is about the
  // count and not about missing data.
  std::vector<ColorQuad> given(257);
  for (size_t i = 0; i < given.size(); ++i) {
    // The fourth byte is 1 for odd entries, so the comparison below shows that it is copied as
    // given, whereas generated palettes have 0 there.
    given[i] = ColorQuad{uint8_t(i), uint8_t(i * 3), uint8_t(255 - i), uint8_t(i & 1)};
  }
  // 3 is no power of two, so the count must be kept exactly and not rounded up.
  for (int32_t count : {1, 3, 16, 256}) {
    std::vector<ColorQuad> colors = contents(hkPaletteFromColors(given.data(), count));
    ASSERT_EQ(int32_t(colors.size()), count);
    EXPECT_EQ(0, std::memcmp(colors.data(), given.data(), colors.size() * sizeof(ColorQuad)));
  }
  // Zero colours is what a 24-bit dump with an unused colormap asks for.
  EXPECT_TRUE(contents(hkPaletteFromColors(given.data(), 0)).empty());
  // Without colours to read, a null pointer is accepted. With a count of 1 it is refused below.
  EXPECT_TRUE(contents(hkPaletteFromColors(nullptr, 0)).empty());

  // A bad count gives no palette at all instead of a shortened one, so there is nothing to free
  // after these calls.
  EXPECT_EQ(hkPaletteFromColors(given.data(), 257), nullptr);
  EXPECT_EQ(hkPaletteFromColors(given.data(), -1), nullptr);
  EXPECT_EQ(hkPaletteFromColors(given.data(), INT32_MIN), nullptr);
  EXPECT_EQ(hkPaletteFromColors(nullptr, 1), nullptr);
}

TEST(SetBitmapPalette, KeepsItsOwnCopyAndTheCountGiven) {
  Bitmap b;
  XwdHostPaletteCopy fresh = b.palette();
  EXPECT_EQ(fresh.hasPalette, 0) << "a new bitmap has no palette";

  const ColorQuad three[3] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}};
  PaletteHandle palette = hkPaletteFromColors(three, 3);
  ASSERT_NE(palette, nullptr);
  // The entry count of 16 and the three colours differ on purpose: the copy must report the first
  // as given and take the second from the palette.
  EXPECT_STATUS(hkSetBitmapPalette(b.bitmap, palette, 16), statusOk);
  // Freed at once, as the version 6 reader does; scribbling over the caller's
  // colours must not reach the copy either.
  hkFreePalette(palette, __LINE__, here);
  XwdHostPaletteCopy copy = b.palette();
  EXPECT_EQ(copy.hasPalette, 1);
  EXPECT_EQ(copy.entryCount, 16);
  EXPECT_EQ(copy.colorCount, 3);
  EXPECT_EQ(0, std::memcmp(copy.colors, three, sizeof three));
  EXPECT_EQ(copy.colors[3].red, 0) << "beyond the palette the copy is black";

  // A palette given later replaces the earlier one; none at all clears it.
  EXPECT_STATUS(hkSetBitmapPalette(b.bitmap, nullptr, 0), statusOk);
  // Entry 0 held 1, 2 and 3, so a zero there shows that the colours were cleared along with the
  // counts.
  copy = b.palette();
  EXPECT_EQ(copy.hasPalette, 0);
  EXPECT_EQ(copy.entryCount, 0);
  EXPECT_EQ(copy.colorCount, 0);
  EXPECT_EQ(copy.colors[0].blue, 0);
}

TEST(SetBitmapPalette, RefusesARecordItDidNotMake) {
  // A zeroed record on the stack has the right type but did not come from xwdHostBitmapCreate, and
  // the service must tell the difference.
  HostBitmap foreign;
  std::memset(&foreign, 0, sizeof foreign);
  PaletteHandle palette = hkGreyPalette(1);
  EXPECT_STATUS_NE(hkSetBitmapPalette(&foreign, palette, 2), statusOk);
  EXPECT_STATUS_NE(hkSetBitmapPalette(nullptr, palette, 2), statusOk);
  // A refused call does not take the palette over, so it still has to be freed here.
  hkFreePalette(palette, __LINE__, here);
  // Both records were zeroed by memset, padding included, so comparing them byte for byte is valid
  // and finds any write.
  HostBitmap zero;
  std::memset(&zero, 0, sizeof zero);
  EXPECT_EQ(0, std::memcmp(&foreign, &zero, sizeof zero)) << "nothing written into it";
  EXPECT_STATUS(hkFreePalette(nullptr, __LINE__, here), statusOk);
}

// The answer is 0 whether the pointer is null or not and whatever the other arguments are.
TEST(ModuleEntry, OffersNoServicesAndAnswersZero) {
  int entry = 0;
  EXPECT_EQ(hkModuleEntry(&entry, 1, 2, 3), 0);
  EXPECT_EQ(hkModuleEntry(nullptr, 0, 0, 0), 0);
}

}  // namespace
