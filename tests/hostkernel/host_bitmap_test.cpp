// The host side of bitmaps: the record as the filter reads it, stored rows,
// the save-as-is callbacks and the request records, all checked at literal
// byte offsets so that a layout mistake cannot confirm itself.
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "expect_bytes.h"
#include "expect_status.h"
#include "host_test_support.h"
#include "xwdhost/host_kernel_reference.h"

namespace {

using hosttest::at;

// Checks the reference bitmap, its row store, the save-as-is callbacks and the request
// initialisers, mostly by raw offset instead of by field name. Bitmaps are mostly held in this
// struct, which creates in its constructor and destroys in its destructor, so a test that leaves
// early through an ASSERT still releases its bitmap. The save callbacks hand the converted bitmap,
// row buffer and context from prepare to fetch to finish, and finish is also run after a refused
// prepare.
struct Bitmap {
  HostBitmap* bitmap = nullptr;
  Bitmap(int32_t width, int32_t height, int32_t bits, int32_t bytesPerLine) {
    EXPECT_STATUS(xwdHostBitmapCreate(width, height, bits, bytesPerLine, &bitmap), statusOk);
  }
  ~Bitmap() { EXPECT_STATUS(xwdHostBitmapDestroy(bitmap), statusOk); }
  // bytesPerLine must be the value given at creation, because rows lie that far apart. Nothing
  // here checks r, so it has to be within the height.
  uint8_t* row(int32_t r, int32_t bytesPerLine) {
    return xwdHostBitmapPixels(bitmap) + size_t(r) * size_t(bytesPerLine);
  }
};

// Five pixels of 24 bits take 15 bytes, which a line of 16 bytes holds with one byte of padding.
TEST(HostBitmap, RecordFieldsAtTheirOffsetsAndClearedRows) {
  Bitmap b(5, 3, 24, 16);
  ASSERT_NE(b.bitmap, nullptr);
  EXPECT_EQ(at<int32_t>(b.bitmap, 0x14), 5);
  EXPECT_EQ(at<int32_t>(b.bitmap, 0x18), 3);
  EXPECT_EQ(at<int32_t>(b.bitmap, 0x1C), 24);
  EXPECT_EQ(at<int32_t>(b.bitmap, 0x20), 16);
  EXPECT_EQ(at<int32_t>(b.bitmap, 0x40), 0);
  EXPECT_STATUS(xwdHostBitmapSetRowOrder(b.bitmap, rowOrderReversed), statusOk);
  EXPECT_EQ(at<int32_t>(b.bitmap, 0x40), 4);
  const uint8_t* pixels = xwdHostBitmapPixels(b.bitmap);
  ASSERT_NE(pixels, nullptr);
  // The 48 bytes include the padding byte at the end of each row, which must be zero as well.
  for (int i = 0; i < 3 * 16; ++i)
    EXPECT_EQ(pixels[i], 0) << "byte " << i;

  Bitmap empty(0, 0, 1, 0);
  EXPECT_NE(xwdHostBitmapPixels(empty.bitmap), nullptr) << "an empty bitmap still has storage";
}

// Each case has exactly one negative argument, so a refusal can have no other cause.
TEST(HostBitmap, CreateRefusesNegativeSizesAndNoPlaceToPutIt) {
  struct Case {
    int32_t width, height, bits, bytesPerLine;
  } cases[] = {{-1, 1, 8, 4}, {1, -1, 8, 4}, {1, 1, -8, 4}, {1, 1, 8, -4}};
  for (const Case& c : cases) {
    // The pointer starts as its own address, which is not null, so finding null afterwards proves
    // that the refused create wrote it.
    HostBitmap* bitmap = reinterpret_cast<HostBitmap*>(&bitmap);
    EXPECT_STATUS(xwdHostBitmapCreate(c.width, c.height, c.bits, c.bytesPerLine, &bitmap),
                  statusBadFormat);
    EXPECT_EQ(bitmap, nullptr);
  }
  EXPECT_STATUS(xwdHostBitmapCreate(1, 1, 8, 4, nullptr), statusNullArgument);
  EXPECT_STATUS(xwdHostBitmapDestroy(nullptr), statusOk);
  EXPECT_EQ(xwdHostBitmapPixels(nullptr), nullptr);
}

// The last argument is userData: 0 takes the length from the bitmap, and any other value gives the
// length of the caller's row in bytes.
TEST(HostBitmap, StoreRowCopiesTheReadersRowLengthAndRefusesRowsOutside) {
  Bitmap b(4, 3, 8, 6);
  const uint8_t row[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_STATUS(xwdHostStoreRow(0, b.bitmap, row, 0x27, 0, 1, 0), statusOk);
  EXPECT_EQ(0, std::memcmp(b.row(0, 6), row, 6)) << "userData 0: the bitmap's bytesPerLine";
  // Four bytes are copied into a line of six, and the last two keep the zeros they had from
  // creation.
  EXPECT_STATUS(xwdHostStoreRow(0, b.bitmap, row, 0x23, 1, 1, 4), statusOk);
  EXPECT_BYTES(std::vector<uint8_t>(b.row(1, 6), b.row(1, 6) + 6),
               (std::vector<uint8_t>{1, 2, 3, 4, 0, 0}))
      << "a shorter row is read no further than it goes";
  // Nine bytes are offered to a line of six. Row 2 is the last one, so copying all nine would run
  // past the 18 bytes that the rows take up.
  const uint8_t longer[9] = {9, 9, 9, 9, 9, 9, 9, 9, 9};
  EXPECT_STATUS(xwdHostStoreRow(0, b.bitmap, longer, 0x2B, 2, 1, 9), statusOk);
  EXPECT_EQ(b.row(2, 6)[5], 9);

  // With a height of 3, row 3 is the first one outside. Row 2 was accepted above with a count of 1
  // but is refused with a count of 2.
  EXPECT_STATUS(xwdHostStoreRow(0, b.bitmap, row, 0x23, 3, 1, 0), statusBadFormat);
  EXPECT_STATUS(xwdHostStoreRow(0, b.bitmap, row, 0x23, -1, 1, 0), statusBadFormat);
  EXPECT_STATUS(xwdHostStoreRow(0, b.bitmap, row, 0x23, 2, 2, 0), statusBadFormat);
  EXPECT_STATUS(xwdHostStoreRow(0, b.bitmap, nullptr, 0x23, 0, 1, 0), statusNullArgument);
  EXPECT_STATUS(xwdHostStoreRow(0, nullptr, row, 0x23, 0, 1, 0), statusNullArgument);
}

TEST(SaveAsIs, HandsBackTheSourceItsPaletteAndItsRows) {
  Bitmap b(3, 2, 8, 4);
  const uint8_t rows[2][4] = {{10, 11, 12, 0}, {20, 21, 22, 0}};
  for (int32_t r = 0; r < 2; ++r)
    ASSERT_STATUS(xwdHostStoreRow(0, b.bitmap, rows[r], 0, r, 1, 0), statusOk);
  const ColorQuad colors[2] = {{0x10, 0x20, 0x30, 0}, {0x40, 0x50, 0x60, 0x70}};
  ASSERT_STATUS(xwdHostBitmapSetPalette(b.bitmap, colors, 2), statusOk);

  HostBitmap* converted = nullptr;
  uint8_t* rowBuffer = nullptr;
  ConversionContext* context = nullptr;
  // Set to a known value so that the check after prepare shows the flags come back unchanged.
  uint32_t flags = saveFlagFilter;
  ASSERT_STATUS(
      xwdHostPrepareSaveAsIs(b.bitmap, &converted, 8, &flags, &rowBuffer, 1, 0, 0, &context),
      statusOk);
  EXPECT_EQ(converted, b.bitmap);
  ASSERT_NE(rowBuffer, nullptr);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(flags, uint32_t(saveFlagFilter));
  // The colour table starts at byte 8; entries the palette lacks are black.
  EXPECT_EQ(at<uint32_t>(context, 8), 0x00302010u);
  // Read as a little-endian word, the bytes 40 50 60 70 give 0x70605040, so the fourth byte of the
  // colour is carried over too.
  EXPECT_EQ(at<uint32_t>(context, 12), 0x70605040u);
  // Entry i lies at 8 + 4 * i, so the last one, 255, starts at byte 1028.
  for (int i = 2; i < 256; ++i)
    EXPECT_EQ(at<uint32_t>(context, 8 + 4 * size_t(i)), 0u);

  // Rows are fetched last to first, so the callback must go by the row number and not count its
  // calls.
  for (int32_t r : {1, 0}) {
    ASSERT_STATUS(xwdHostFetchRowAsIs(b.bitmap, converted, rowBuffer, r, 1, flags, 0, 0, context),
                  statusOk);
    EXPECT_EQ(0, std::memcmp(rowBuffer, rows[r], 4)) << "row " << r;
  }
  EXPECT_STATUS(xwdHostFetchRowAsIs(b.bitmap, converted, rowBuffer, 2, 1, flags, 0, 0, context),
                statusBadFormat);
  EXPECT_STATUS(xwdHostFetchRowAsIs(b.bitmap, converted, rowBuffer, -1, 1, flags, 0, 0, context),
                statusBadFormat);

  // Finish takes the addresses of the pointers so that it can clear them. The converted bitmap is
  // the source itself, which must survive, since the destructor of b destroys it afterwards.
  EXPECT_STATUS(xwdHostFinishSaveAsIs(b.bitmap, &converted, &flags, &rowBuffer, &context),
                statusOk);
  EXPECT_EQ(converted, nullptr);
  EXPECT_EQ(rowBuffer, nullptr);
  EXPECT_EQ(context, nullptr);
}

// The bitmap has 24 bits, so any other depth would need a conversion; 0 and -24 are refused with
// the same status.
TEST(SaveAsIs, AnyOtherDepthIsRefusedWithNothingHeld) {
  Bitmap b(3, 2, 24, 12);
  for (int32_t depth : {1, 4, 8, 16, 32, 0, -24}) {
    // All three outputs start non-null, so the null checks show that prepare cleared them before
    // it returned the error.
    HostBitmap* converted = b.bitmap;
    uint8_t* rowBuffer = reinterpret_cast<uint8_t*>(&rowBuffer);
    ConversionContext* context = reinterpret_cast<ConversionContext*>(&context);
    uint32_t flags = 0;
    EXPECT_STATUS(
        xwdHostPrepareSaveAsIs(b.bitmap, &converted, depth, &flags, &rowBuffer, 1, 0, 0, &context),
        statusBadBitsPerPixel)
        << depth;
    EXPECT_EQ(converted, nullptr);
    EXPECT_EQ(rowBuffer, nullptr);
    EXPECT_EQ(context, nullptr);
    // finishSave runs after a failed prepareSave too.
    EXPECT_STATUS(xwdHostFinishSaveAsIs(b.bitmap, &converted, &flags, &rowBuffer, &context),
                  statusOk);
  }
}

TEST(RequestInit, FieldsAtTheirOffsetsAndHostBytesCleared) {
  static_assert(sizeof(LoadRequest) == 0x50 && sizeof(SaveRequest) == 0x3C0);
  const char* name = "picture.xwd";
  // This address is made up, so the initialisers may store it but must not read through it.
  HostBitmap* bitmap = reinterpret_cast<HostBitmap*>(uintptr_t{0x1000});

  // The 0xAA fill makes a byte that the initialiser skips show up as non-zero below.
  std::vector<uint8_t> load(sizeof(LoadRequest), 0xAA);
  auto* loadRequest = reinterpret_cast<LoadRequest*>(load.data());
  ASSERT_STATUS(xwdHostLoadRequestInit(loadRequest, name, bitmap, xwdHostStoreRow,
                                       0x1122334455667788, 0x99AABBCCDDEEFF00),
                statusOk);
  EXPECT_EQ(at<const char*>(load.data(), 0x00), name);
  EXPECT_EQ(at<HostBitmap*>(load.data(), 0x08), bitmap);
  // The callback sits at 0x14, which is no multiple of 8, and ends at 0x1C, where the first user
  // value begins.
  EXPECT_EQ(at<RowCallback>(load.data(), 0x14), &xwdHostStoreRow);
  EXPECT_EQ(at<uint64_t>(load.data(), 0x1C), 0x1122334455667788u);
  EXPECT_EQ(at<uint64_t>(load.data(), 0x48), 0x99AABBCCDDEEFF00u);
  // These two gaps and the five fields checked above cover the record's 0x50 bytes without a hole.
  for (size_t i = 0x10; i < 0x14; ++i)
    EXPECT_EQ(load[i], 0) << "byte " << i;
  for (size_t i = 0x24; i < 0x48; ++i)
    EXPECT_EQ(load[i], 0) << "byte " << i;

  std::vector<uint8_t> save(sizeof(SaveRequest), 0xAA);
  auto* saveRequest = reinterpret_cast<SaveRequest*>(save.data());
  ASSERT_STATUS(
      xwdHostSaveRequestInit(saveRequest, name, bitmap, 16, formatX11Dump, xwdHostPrepareSaveAsIs,
                             xwdHostFetchRowAsIs, xwdHostFinishSaveAsIs),
      statusOk);
  EXPECT_EQ(at<const char*>(save.data(), 0x00), name);
  EXPECT_EQ(at<HostBitmap*>(save.data(), 0x08), bitmap);
  EXPECT_EQ(at<int32_t>(save.data(), 0x10), 16);
  EXPECT_EQ(at<int32_t>(save.data(), 0x14), 133);
  // The record stores prepare, finish, fetch, while the initialiser takes prepare, fetch, finish.
  // Swapping the last two would show here.
  EXPECT_EQ(at<PrepareSave>(save.data(), 0x3A8), &xwdHostPrepareSaveAsIs);
  EXPECT_EQ(at<FinishSave>(save.data(), 0x3B0), &xwdHostFinishSaveAsIs);
  EXPECT_EQ(at<FetchSaveRow>(save.data(), 0x3B8), &xwdHostFetchRowAsIs);
  for (size_t i = 0x18; i < 0x3A8; ++i)
    EXPECT_EQ(save[i], 0) << "byte " << i;

  EXPECT_STATUS(xwdHostLoadRequestInit(nullptr, name, bitmap, xwdHostStoreRow, 0, 0),
                statusNullArgument);
  EXPECT_STATUS(xwdHostSaveRequestInit(nullptr, name, bitmap, 8, 133, nullptr, nullptr, nullptr),
                statusNullArgument);
}

}  // namespace
