// Every block and palette the module hands back names the family that took it:
// the entry points their own path, the format routines theirs.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "dump_bytes.h"
#include "expect_status.h"
#include "fake_kernel.h"
#include "module_under_test.h"

namespace {

const std::u16string entryPath = u"src/fileformats/c/xwd/common/xwd";
const std::u16string toolsPath = u"src/fileformats/c/xwd/common/xwdtools";

std::vector<uint8_t> withColormapAndData(std::vector<uint8_t> bytes, int colors, bool version7,
                                         size_t dataBytes) {
  for (int k = 0; k < colors; ++k)
    testdump::append(bytes, version7 ? testdump::x11ColorBig(k, k << 8, k << 9, k << 10)
                                     : testdump::x10ColorBig(k, k << 8, k << 9, k << 10));
  bytes.resize(bytes.size() + dataBytes, 0x5C);
  return bytes;
}

TEST(SourcePaths, OnlyTheHeaderBlockOfALoadIsTheEntryPointsOwn) {
  struct {
    const char* what;
    std::vector<uint8_t> file;
    uint64_t headerBytes;
  } cases[] = {
      {"version 7 ZPixmap with a colormap",
       withColormapAndData(testdump::x11Header({.byte_order = 1, .ncolors = 4}), 4, true, 8), 100},
      {"version 7 XYPixmap",
       withColormapAndData(
           testdump::x11Header(
               {.pixmap_format = 1, .pixmap_depth = 2, .bits_per_pixel = 1, .bytes_per_line = 4}),
           0, true, 2 * 2 * 4),
       100},
      {"version 6 with a colormap",
       withColormapAndData(testdump::x10Header({.window_ncolors = 3}), 3, false, 2 * 4), 40},
      {"version 6 without a colormap", withColormapAndData(testdump::x10Header({}), 0, false, 8),
       40},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake::reset();
    fake::kernel().files["paths.xwd"] = c.file;
    HostBitmap bitmap;
    std::memset(&bitmap, 0, sizeof bitmap);
    fake::RowSink sink;
    sink.rowBytes = 1;
    std::vector<uint8_t> request = fake::loadRequestBytes("paths.xwd", &bitmap, &sink);
    ASSERT_STATUS(testmodule::module().load(reinterpret_cast<LoadRequest*>(request.data())),
                  statusOk);
    ASSERT_EQ(sink.rows.size(), 2u);

    std::map<uint64_t, std::u16string> takenBy;  // block -> path of its hkAlloc
    int entryBlocks = 0;
    for (const fake::Call& call : fake::kernel().calls) {
      bool memory = call.service == fake::Service::alloc || call.service == fake::Service::free ||
                    call.service == fake::Service::freePalette;
      if (!memory)
        continue;
      EXPECT_GT(call.line, 0) << fake::serviceName(call.service);
      EXPECT_TRUE(call.sourceFile == entryPath || call.sourceFile == toolsPath);
      if (call.service == fake::Service::alloc) {
        takenBy[uint64_t(call.result)] = call.sourceFile;
        if (call.sourceFile == entryPath) {
          ++entryBlocks;
          EXPECT_EQ(call.args[0] * call.args[1], c.headerBytes) << "the header block";
        }
      } else if (call.service == fake::Service::free) {
        EXPECT_EQ(call.sourceFile, takenBy[call.args[0]]) << "freed by the family that took it";
      } else {
        EXPECT_EQ(call.sourceFile, toolsPath) << "palettes are the readers'";
      }
    }
    EXPECT_EQ(entryBlocks, 1);
    EXPECT_EQ(fake::leftovers(), "");
  }
  fake::reset();
}

}  // namespace
