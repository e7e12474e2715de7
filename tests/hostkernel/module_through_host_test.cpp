// The built module, dlopen'd as a host loads it, with its hk* imports bound
// to this kernel, on real files in a temporary directory.
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dump_bytes.h"
#include "expect_bytes.h"
#include "expect_status.h"
#include "host_test_support.h"
#include "module_under_test.h"
#include "xwdhost/host_kernel_reference.h"

namespace {

using hosttest::at;
using hosttest::readFile;
using hosttest::writeFile;

// hkOpen's result is compared with this value, all 64 bits set, to tell a failed open from a
// usable handle.
constexpr FileHandle noFile = UINT64_MAX;

// One header with the values info must report for it. dataSize does double duty: it is the
// expected answer and also the number of filler bytes put after the header, so each file is
// exactly as long as its header promises.
struct InfoCase {
  const char* what;
  std::vector<uint8_t> header;
  int32_t formatCode, width, height, bitsPerPixel;
  uint64_t dataSize;
};

TEST(ModuleThroughHost, InfoOnVersion7And6FilesLeavesTheFileAfterTheHeader) {
  // Version 7 states its row length, so the data size is 8 x 3 = 24. The version 6 case gives no
  // row length: 40 one-bit pixels are padded to 64 bits, 8 bytes a row, and two rows make the 16
  // expected below.
  testdump::X11Fields v7{.pixmap_width = 5, .pixmap_height = 3, .bytes_per_line = 8};
  testdump::X10Fields v6{.display_planes = 1, .pixmap_width = 40, .pixmap_height = 2};
  const InfoCase cases[] = {
      {"version 7, 8-bit ZPixmap", testdump::x11Header(v7), 133, 5, 3, 8, 24},
      {"version 6, 1 plane", testdump::x10Header(v6), 132, 40, 2, 1, 16},
  };
  hosttest::TempDir dir;
  for (const InfoCase& c : cases) {
    std::vector<uint8_t> bytes = c.header;
    bytes.resize(bytes.size() + size_t(c.dataSize), 0x5A);
    const std::string name = dir.file("info.xwd");
    writeFile(name, bytes);

    FileHandle file = hkOpen(name.c_str(), hkOpenRead, hkPermissionRead);
    ASSERT_NE(file, noFile) << c.what;
    // The result record starts as 0xCC bytes, so a field the module leaves unwritten cannot pass
    // for a real answer. The request starts as zeros, so whatever is not set below is zero or
    // null.
    std::vector<uint8_t> infoBytes(sizeof(ImageFileInfo), 0xCC);
    std::vector<uint8_t> request(sizeof(InfoRequest), 0);
    ImageFileInfo* info = reinterpret_cast<ImageFileInfo*>(infoBytes.data());
    // The handle and the result pointer go in by byte offset, which pins the binary layout and not
    // just the field names. Neither 0x0C nor 0x14 is a multiple of 8, hence memcpy and not an
    // assignment through a cast pointer.
    std::memcpy(request.data() + 0x0C, &file, 8);
    std::memcpy(request.data() + 0x14, &info, 8);

    ASSERT_STATUS(testmodule::module().info(reinterpret_cast<InfoRequest*>(request.data())),
                  statusOk)
        << c.what;
    // The answers are read by offset too. The 64-bit size at 0x41C is not 8-byte aligned, which
    // the copying read of at() allows for.
    EXPECT_EQ(at<int32_t>(info, 0x004), c.formatCode) << c.what;
    EXPECT_EQ(at<int32_t>(info, 0x408), c.width) << c.what;
    EXPECT_EQ(at<int32_t>(info, 0x40C), c.height) << c.what;
    EXPECT_EQ(at<int32_t>(info, 0x410), c.bitsPerPixel) << c.what;
    EXPECT_EQ(at<uint64_t>(info, 0x41C), c.dataSize) << c.what;
    // Moving 0 bytes with origin 1 returns the present position. It must equal the header's
    // length, so info may not leave the file somewhere inside the pixel data.
    EXPECT_EQ(hkSeek(file, 0, 1), int64_t(c.header.size())) << c.what;
    EXPECT_STATUS(hkClose(file), statusOk);
  }
}

// A version 7 8-bit file with a two-entry colormap, decoded into a bitmap of
// this kernel: rows stored, palette copied from the colormap's high bytes.
TEST(ModuleThroughHost, LoadStoresRowsAndThePalette) {
  testdump::X11Fields fields{.colormap_entries = 2, .ncolors = 2};
  std::vector<uint8_t> bytes = testdump::x11Header(fields);
  // Colormap channels are 16 bits wide and the palette keeps the upper 8. Here red 0x1234 becomes
  // 0x12, green 0xFF00 becomes 0xFF and blue 0x00FF becomes 0x00, so taking the low byte by
  // mistake would show in every channel.
  testdump::append(bytes, testdump::x11ColorBig(0, 0x1234, 0xFF00, 0x00FF));
  testdump::append(bytes, testdump::x11ColorBig(1, 0xAB00, 0xCD00, 0xEF00));
  const std::vector<uint8_t> pixels = {0, 1, 1, 0, 1, 0, 0, 1};
  testdump::append(bytes, pixels);
  hosttest::TempDir dir;
  const std::string name = dir.file("load.xwd");
  writeFile(name, bytes);

  HostBitmap* bitmap = nullptr;
  // Four 8-bit pixels fill the 4-byte line exactly, so the two rows lie end to end and can be
  // compared as one run of 8 bytes.
  ASSERT_STATUS(xwdHostBitmapCreate(4, 2, 8, 4, &bitmap), statusOk);
  LoadRequest request;
  ASSERT_STATUS(xwdHostLoadRequestInit(&request, name.c_str(), bitmap, xwdHostStoreRow, 4, 0),
                statusOk);
  EXPECT_STATUS(testmodule::module().load(&request), statusOk);
  EXPECT_BYTES(std::vector<uint8_t>(xwdHostBitmapPixels(bitmap), xwdHostBitmapPixels(bitmap) + 8),
               pixels);
  XwdHostPaletteCopy palette;
  ASSERT_STATUS(xwdHostBitmapPalette(bitmap, &palette), statusOk);
  EXPECT_EQ(palette.hasPalette, 1);
  // The palette has 256 entries even though the file brings two; the first entry past the file's
  // own, index 2, must be zero.
  EXPECT_EQ(palette.entryCount, 256);
  EXPECT_EQ(palette.colorCount, 256);
  // The four bytes of an entry are blue, green, red and a spare one. Read as a little-endian
  // number they give 0x00RRGGBB, so 0x0012FF00 is red 0x12, green 0xFF, blue 0.
  EXPECT_EQ(at<uint32_t>(&palette.colors[0], 0), 0x0012FF00u);
  EXPECT_EQ(at<uint32_t>(&palette.colors[1], 0), 0x00ABCDEFu);
  EXPECT_EQ(at<uint32_t>(&palette.colors[2], 0), 0u);
  EXPECT_STATUS(xwdHostBitmapDestroy(bitmap), statusOk);
}

// Saved as is over a longer file, then read back through the same kernel.
TEST(ModuleThroughHost, SaveWritesTheFileAndLoadsBack) {
  hosttest::TempDir dir;
  const std::string name = dir.file("save.xwd");
  writeFile(name, std::vector<uint8_t>(10000, 0xFF));

  HostBitmap* source = nullptr;
  ASSERT_STATUS(xwdHostBitmapCreate(3, 2, 8, 4, &source), statusOk);
  const uint8_t rows[2][4] = {{0, 1, 2, 0}, {2, 1, 0, 0}};
  for (int32_t r = 0; r < 2; ++r)
    ASSERT_STATUS(xwdHostStoreRow(0, source, rows[r], 0, r, 1, 0), statusOk);
  const ColorQuad colors[3] = {{0x11, 0x22, 0x33, 0}, {0x44, 0x55, 0x66, 0}, {0, 0, 0xFF, 0}};
  ASSERT_STATUS(xwdHostBitmapSetPalette(source, colors, 3), statusOk);
  SaveRequest save;
  ASSERT_STATUS(
      xwdHostSaveRequestInit(&save, name.c_str(), source, 8, formatX11Dump, xwdHostPrepareSaveAsIs,
                             xwdHostFetchRowAsIs, xwdHostFinishSaveAsIs),
      statusOk);
  ASSERT_STATUS(testmodule::module().save(&save), statusOk);

  const std::vector<uint8_t> file = readFile(name);
  const size_t dataOffset = 101 + 12 * 256;
  ASSERT_EQ(file.size(), dataOffset + 8) << "no stale tail of the longer file";
  EXPECT_BYTES(std::vector<uint8_t>(file.begin() + dataOffset, file.end()),
               (std::vector<uint8_t>{0, 1, 2, 0, 2, 1, 0, 0}));

  HostBitmap* loaded = nullptr;
  ASSERT_STATUS(xwdHostBitmapCreate(3, 2, 8, 4, &loaded), statusOk);
  LoadRequest load;
  ASSERT_STATUS(xwdHostLoadRequestInit(&load, name.c_str(), loaded, xwdHostStoreRow, 4, 0),
                statusOk);
  EXPECT_STATUS(testmodule::module().load(&load), statusOk);
  EXPECT_EQ(0, std::memcmp(xwdHostBitmapPixels(loaded), rows, sizeof rows));
  XwdHostPaletteCopy palette;
  ASSERT_STATUS(xwdHostBitmapPalette(loaded, &palette), statusOk);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(palette.colors[i].blue, colors[i].blue) << i;
    EXPECT_EQ(palette.colors[i].green, colors[i].green) << i;
    EXPECT_EQ(palette.colors[i].red, colors[i].red) << i;
  }
  EXPECT_STATUS(xwdHostBitmapDestroy(loaded), statusOk);
  EXPECT_STATUS(xwdHostBitmapDestroy(source), statusOk);
}

// Requests on several threads at once share nothing through this kernel:
// each thread saves its own bitmap and loads it back.
TEST(ModuleThroughHost, SavesAndLoadsOnSeveralThreadsAtOnce) {
  hosttest::TempDir dir;
  constexpr int threads = 4, width = 64, height = 48;
  // One int per thread: different elements may be written at the same time without a lock, and the
  // main thread reads them only after every join.
  std::vector<int> failures(threads, 0);
  std::vector<std::thread> running;
  for (int t = 0; t < threads; ++t) {
    // t is captured by value because the loop goes on changing it while the thread runs. The rest
    // is captured by reference, so dir and failures must outlive the threads, which the joins
    // below ensure.
    running.emplace_back([&, t] {
      const std::string name = dir.file("thread" + std::to_string(t) + ".xwd");
      HostBitmap* source = nullptr;
      HostBitmap* loaded = nullptr;
      xwdHostBitmapCreate(width, height, 8, width, &source);
      xwdHostBitmapCreate(width, height, 8, width, &loaded);
      if (source == nullptr || loaded == nullptr) {
        ++failures[size_t(t)];
        return;
      }
      uint8_t* pixels = xwdHostBitmapPixels(source);
      // The multiplier differs from thread to thread, so pixel 1 is 3 in thread 0 and 4 in thread
      // 1. Rows that strayed between threads would fail the comparison.
      for (int i = 0; i < width * height; ++i)
        pixels[i] = uint8_t(i * (t + 3));
      SaveRequest save;
      xwdHostSaveRequestInit(&save, name.c_str(), source, 8, formatX11Dump, xwdHostPrepareSaveAsIs,
                             xwdHostFetchRowAsIs, xwdHostFinishSaveAsIs);
      LoadRequest load;
      xwdHostLoadRequestInit(&load, name.c_str(), loaded, xwdHostStoreRow, width, 0);
      if (testmodule::module().save(&save) != statusOk)
        ++failures[size_t(t)];
      if (testmodule::module().load(&load) != statusOk)
        ++failures[size_t(t)];
      if (std::memcmp(xwdHostBitmapPixels(loaded), pixels, size_t(width * height)) != 0) {
        ++failures[size_t(t)];
      }
      xwdHostBitmapDestroy(loaded);
      xwdHostBitmapDestroy(source);
    });
  }
  // Results are checked after all threads have ended, and dir still exists until then, so no
  // thread loses its file while using it.
  for (std::thread& th : running)
    th.join();
  for (int t = 0; t < threads; ++t)
    EXPECT_EQ(failures[size_t(t)], 0) << "thread " << t;
}

// This host offers no module-level services: the module hands the call on
// and the answer comes back unchanged.
TEST(ModuleThroughHost, VraxLoadAnswersZero) {
  int anything = 0;
  EXPECT_EQ(testmodule::module().vraxLoad(&anything, 1, 2, 3), 0);
}

}  // namespace
