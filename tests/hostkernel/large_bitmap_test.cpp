// A bitmap large enough to have its pages touched up front, on several
// threads, before any row arrives: it must still start cleared, take every
// row where it belongs, and release cleanly (also under ThreadSanitizer).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "expect_status.h"
#include "xwdhost/host_kernel_reference.h"

TEST(LargeBitmap, StartsClearedAndStoresEveryRow) {
  const int32_t width = 8191, height = 1031,
                bytesPerLine = width * 4 + 3;  // well above the prefault size, odd sizes
  HostBitmap* bitmap = nullptr;
  ASSERT_STATUS(xwdHostBitmapCreate(width, height, 32, bytesPerLine, &bitmap), statusOk);
  uint8_t* pixels = xwdHostBitmapPixels(bitmap);
  const uint64_t bytes = uint64_t(height) * bytesPerLine;
  for (uint64_t at = 0; at < bytes; at += 4093)
    ASSERT_EQ(pixels[at], 0) << "byte " << at;
  ASSERT_EQ(pixels[bytes - 1], 0);

  std::vector<uint8_t> row(bytesPerLine);
  for (int32_t r = 0; r < height; ++r) {
    for (int32_t k = 0; k < bytesPerLine; ++k)
      row[k] = uint8_t(r * 7 + k);
    ASSERT_STATUS(xwdHostStoreRow(0, bitmap, row.data(), 0x23, r, 1, 0), statusOk);
  }
  for (int32_t r = 0; r < height; r += 97)
    for (int32_t k = 0; k < bytesPerLine; k += 31)
      ASSERT_EQ(pixels[uint64_t(r) * bytesPerLine + k], uint8_t(r * 7 + k)) << r << "," << k;
  EXPECT_STATUS(xwdHostBitmapDestroy(bitmap), statusOk);
}
