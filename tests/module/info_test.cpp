// fltInfo through the loaded module: version detection, every reported field,
// where it leaves the host's file, and that a failure writes nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dump_bytes.h"
#include "expect_status.h"
#include "fake_kernel.h"
#include "module_under_test.h"

namespace {

using testdump::X10Fields;
using testdump::X11Fields;

// The source name expected with each allocation and release; it must change together with the name
// the module passes to the host.
const char16_t toolsPath[] = u"src/fileformats/c/xwd/common/xwdtools";

// An ImageFileInfo with every byte set, so that any write shows.
struct Reported {
  ImageFileInfo info;
  // Filling the object as raw memory sets any padding too, which lets untouched() compare whole
  // objects with memcmp.
  Reported() { std::memset(&info, 0xA5, sizeof info); }
  bool untouched() const {
    ImageFileInfo fresh;
    std::memset(&fresh, 0xA5, sizeof fresh);
    return std::memcmp(&fresh, &info, sizeof info) == 0;
  }
};

// What a call leaves behind. The handle is kept so that a test can look up the still open file and
// its position.
struct InfoRun {
  Status status = 0;
  FileHandle file = XWD_NO_FILE;
  Reported reported;
};

// Runs fltInfo on bytes as a host does: it opens the file, asks, and keeps the
// file open for whatever it does next.
InfoRun runInfo(const std::vector<uint8_t>& bytes) {
  // The fake kernel is not reset here, so that a caller can plant faults first. The caller must
  // reset it before each run, or calls logged by an earlier run would be counted too.
  fake::kernel().files["dump.xwd"] = bytes;
  InfoRun run;
  run.file = fake::hostOpen("dump.xwd");
  InfoRequest request;
  std::memset(&request, 0, sizeof request);
  request.file = run.file;
  // Points into the local run, which is good for the length of the call; the request is not used
  // after it.
  request.info = &run.reported.info;
  run.status = testmodule::module().info(&request);
  return run;
}

// Zeros up to 300 bytes complete the header for either version, so a case turns on its first two
// words alone. The width and height are then 0, which fltInfo reports without refusing.
std::vector<uint8_t> beginning(std::initializer_list<uint8_t> first8) {
  std::vector<uint8_t> bytes(first8);
  bytes.resize(300, 0);
  return bytes;
}

class FltInfo : public ::testing::Test {
 protected:
  void SetUp() override { fake::reset(); }
  // These checks see only what happened since the last reset. A test that resets for each case
  // leaves just its last case here, so one that needs them for every case repeats them in its
  // loop. They come before the reset, which would clear what they look at.
  void TearDown() override {
    // The host's file stays open; everything else must be released.
    EXPECT_TRUE(fake::callsOf(fake::Service::close).empty());
    EXPECT_EQ(fake::leftoversBesideHostFiles(), "");
    fake::reset();
  }
};

struct DetectCase {
  const char* what;
  std::vector<uint8_t> bytes;
  Status status;
  int32_t formatCode;  // on success
};

// Both words must match in full: 0x107 ends in a 7 yet is refused, and 100 stored little-endian
// reads as 0x64000000. The version word picks the format, so header_size 100 with version 6 is
// still 132. Fewer than 8 bytes is a read failure, not a bad format, since the version was never
// seen.
TEST_F(FltInfo, TellsTheVersionFromWholeBigEndianNumbers) {
  const DetectCase cases[] = {
      {"header_size 300, version 7", beginning({0, 0, 1, 0x2C, 0, 0, 0, 7}), statusOk, 133},
      {"header_size 100, version 7", beginning({0, 0, 0, 100, 0, 0, 0, 7}), statusOk, 133},
      {"header_size 99 is too short for 7", beginning({0, 0, 0, 0x63, 0, 0, 0, 7}), statusBadFormat,
       0},
      {"header_size 100, version 6", beginning({0, 0, 0, 0x64, 0, 0, 0, 6}), statusOk, 132},
      {"header_size 40, version 6", beginning({0, 0, 0, 40, 0, 0, 0, 6}), statusOk, 132},
      {"header_size 39 is too short for 6", beginning({0, 0, 0, 39, 0, 0, 0, 6}), statusBadFormat,
       0},
      {"little-endian 100 and 7", beginning({100, 0, 0, 0, 7, 0, 0, 0}), statusBadFormat, 0},
      {"version 0x107 is not 7", beginning({0, 0, 0, 100, 0, 0, 1, 7}), statusBadFormat, 0},
      {"version 0x01000007 is not 7", beginning({0, 0, 0, 100, 1, 0, 0, 7}), statusBadFormat, 0},
      {"version 5", beginning({0, 0, 0, 100, 0, 0, 0, 5}), statusBadFormat, 0},
      {"empty file", {}, statusReadFailed, 0},
      {"four bytes", {0, 0, 0, 100}, statusReadFailed, 0},
      {"seven bytes", {0, 0, 0, 100, 0, 0, 0}, statusReadFailed, 0},
  };
  for (const DetectCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with an empty call log and no file from the case before.
    fake::reset();
    InfoRun run = runInfo(c.bytes);
    EXPECT_STATUS(run.status, c.status);
    if (c.status == statusOk) {
      int32_t formatCode = 0;
      XWD_GET_FIELD(&formatCode, &run.reported.info, ImageFileInfo, formatCode);
      EXPECT_EQ(formatCode, c.formatCode);
    } else {
      EXPECT_TRUE(run.reported.untouched());
    }
  }
}

// Fields a case leaves out keep their defaults. The cases below count on a version 7 width of 4
// and depth of 8.
std::vector<uint8_t> x11(X11Fields h) {
  return testdump::x11Header(h);
}
std::vector<uint8_t> x10(X10Fields h) {
  return testdump::x10Header(h);
}

// Width and height are signed as in the info record, so a header value with its top bit set is
// expected as a negative number: 0xFFFFFFFF rows appear as -1, while dataSize still counts them as
// unsigned.
struct ReportCase {
  const char* what;
  std::vector<uint8_t> file;
  int32_t formatCode, width, height, bitsPerPixel;
  uint64_t dataSize;
};

// The version 6 sizes follow one formula: 33 wide with 1 plane gives 64 / 32 = 2 units, 8 bytes a
// row, 16 for two rows. With 2 planes of 0x7FFFFFF0 the sum is 0xFFFFFFFF, so a row is 0x1FFFFFFC
// bytes. Where the sum or product wraps, the expected size is 0 and the status is still statusOk,
// because fltInfo reports headers that a load refuses.
TEST_F(FltInfo, ReportsWhatTheHeaderSays) {
  const ReportCase cases[] = {
      // A longer header with a colormap; bitmap_pad 24 is a load's refusal, not info's.
      {"version 7, depth 24 in 32-bit pixels",
       x11({.header_size = 120,
            .pixmap_depth = 24,
            .pixmap_width = 25,
            .pixmap_height = 10,
            .bitmap_pad = 24,
            .bits_per_pixel = 32,
            .bytes_per_line = 100,
            .ncolors = 3}),
       133, 25, 10, 24, 1000},
      // bytes_per_line x pixmap_height in 64 bits: 4 GiB is not 0.
      {"version 7, 4 GiB", x11({.pixmap_height = 0x10000, .bytes_per_line = 0x10000}), 133, 4,
       0x10000, 8, uint64_t{1} << 32},
      {"version 7, the largest size",
       x11({.pixmap_height = 0xFFFFFFFF, .bytes_per_line = 0xFFFFFFFF}), 133, 4, -1, 8,
       0xFFFFFFFE00000001},
      {"version 7, no rows", x11({.pixmap_height = 0, .bytes_per_line = 64}), 133, 4, 0, 8, 0},
      // 4 x floor((planes x width + 31) / 32), modulo 2^32, times the rows in 64 bits.
      {"version 6, 1 plane, 33 wide",
       x10({.display_planes = 1, .pixmap_width = 33, .pixmap_height = 2, .window_ncolors = 2}), 132,
       33, 2, 1, 16},
      {"version 6, 8 planes", x10({.display_planes = 8, .pixmap_width = 4, .pixmap_height = 3}),
       132, 4, 3, 8, 12},
      // 0xFFFFFFF0 + 31 wraps to 15: not a single 4-byte unit.
      {"version 6, the sum wraps",
       x10({.display_planes = 1, .pixmap_width = int32_t(0xFFFFFFF0), .pixmap_height = 5}), 132,
       -16, 5, 1, 0},
      // 0x10000 x 0x10000 is 0 modulo 2^32.
      {"version 6, the product wraps",
       x10({.display_planes = 0x10000, .pixmap_width = 0x10000, .pixmap_height = 7}), 132, 0x10000,
       7, 0x10000, 0},
      // 2 x 0x7FFFFFF0 + 31 just fits in 32 bits; 16 such rows do not.
      {"version 6, the rows multiply in 64 bits",
       x10({.display_planes = 2, .pixmap_width = 0x7FFFFFF0, .pixmap_height = 16}), 132, 0x7FFFFFF0,
       16, 2, uint64_t{0x1FFFFFFC} * 16},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.what);
    fake::reset();
    InfoRun run = runInfo(c.file);
    ASSERT_STATUS(run.status, statusOk);
    const ImageFileInfo& info = run.reported.info;
    EXPECT_EQ(info.formatCode, c.formatCode);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    EXPECT_EQ(info.bitsPerPixel, c.bitsPerPixel) << "version 7: pixmap_depth, not bits_per_pixel";
    uint64_t dataSize = 0;
    XWD_GET_FIELD(&dataSize, &info, ImageFileInfo, dataSize);
    EXPECT_EQ(dataSize, c.dataSize);
    // Five 16-bit units, so the comparison covers the terminating zero as well.
    const char16_t none[5] = u"None";
    EXPECT_EQ(std::memcmp(info.compression, none, sizeof none), 0);
    EXPECT_EQ(info.infoValueA, 1);
    EXPECT_EQ(info.infoValueB, 1);
  }
}

// The position expected is the fixed size of the header structure, 100 or 40, even where
// header_size claims 300 or 64.
TEST_F(FltInfo, LeavesTheFileOpenJustAfterTheHeaderAndReadsNoMore) {
  struct {
    const char* what;
    std::vector<uint8_t> bytes;
    uint64_t headerBytes;
  } cases[] = {
      {"version 7 with a longer header", testdump::x11Header({.header_size = 300}), 100},
      {"version 6", testdump::x10Header({.header_size = 64}), 40},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake::reset();
    // The extra bytes let a read that is too long succeed and move the position, where the end of
    // the file would otherwise hide it.
    c.bytes.resize(c.bytes.size() + 500, 0x11);
    InfoRun run = runInfo(c.bytes);
    ASSERT_STATUS(run.status, statusOk);
    // Must come before the lookup below, since operator[] would add an entry for a missing handle.
    ASSERT_EQ(fake::kernel().openFiles.count(run.file), 1u) << "the host's file stays open";
    EXPECT_EQ(fake::kernel().openFiles[run.file].position, c.headerBytes);
    uint64_t bytesAsked = 0;
    for (const fake::Call& read : fake::callsOf(fake::Service::read))
      bytesAsked += read.args[1];
    // The first 8 bytes are asked for twice: once as the two words that tell the version, then
    // again as part of the header. For version 7 that makes 108 bytes asked while the position
    // ends at 100.
    EXPECT_EQ(bytesAsked, 8 + c.headerBytes) << "the sniffed words and the header only";
  }
}

TEST_F(FltInfo, AllocatesOnlyTheConversionScratchBlock) {
  const std::vector<uint8_t> files[] = {testdump::x11Header({}), testdump::x10Header({})};
  const uint64_t sizes[] = {100, 40};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(sizes[i]);
    fake::reset();
    ASSERT_STATUS(runInfo(files[i]).status, statusOk);
    std::vector<fake::Call> allocs = fake::callsOf(fake::Service::alloc);
    ASSERT_EQ(allocs.size(), 1u);
    // The product is compared, so it does not matter how the block is split into count and element
    // size.
    EXPECT_EQ(allocs[0].args[0] * allocs[0].args[1], sizes[i]);
    for (const fake::Call& call : fake::kernel().calls) {
      // Releases are checked along with allocations: both must carry the same source name and a
      // line number.
      if (call.service != fake::Service::alloc && call.service != fake::Service::free)
        continue;
      EXPECT_EQ(call.sourceFile, toolsPath);
      EXPECT_GT(call.line, 0);
    }
  }
}

// The cases fail at successive steps: the second word, the header read, the version check and the
// scratch block. Reads count from 1, so read 2 is the second word with 3 of its 4 bytes kept, and
// read 3 is the header with 99 of 100.
TEST_F(FltInfo, LeavesTheInfoUntouchedOnEveryFailure) {
  struct {
    const char* what;
    std::vector<uint8_t> bytes;
    fake::Faults faults;
    Status status;
  } cases[] = {
      {"version 7 header cut short",
       [] {
         auto b = testdump::x11Header({});
         // One byte short of the header. The two version words are still whole, so it is the
         // header read that fails.
         b.resize(99);
         return b;
       }(),
       {},
       statusReadFailed},
      {"version 6 header cut short",
       [] {
         auto b = testdump::x10Header({});
         b.resize(39);
         return b;
       }(),
       {},
       statusReadFailed},
      {"second sniffed word short",
       testdump::x11Header({}),
       {.shortReadAt = 2, .shortReadKeep = 3},
       statusReadFailed},
      {"header read short",
       testdump::x11Header({}),
       {.shortReadAt = 3, .shortReadKeep = 99},
       statusReadFailed},
      {"neither version", testdump::x11Header({.file_version = 8}), {}, statusBadFormat},
      {"version 7 scratch block refused",
       testdump::x11Header({}),
       {.failAllocAt = 1},
       statusNoMemory},
      {"version 6 scratch block refused",
       testdump::x10Header({}),
       {.failAllocAt = 1},
       statusNoMemory},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake::reset();
    // Set after the reset and before the run, so that the counts in the faults start with this
    // case's own calls.
    fake::kernel().faults = c.faults;
    InfoRun run = runInfo(c.bytes);
    EXPECT_STATUS(run.status, c.status);
    EXPECT_TRUE(run.reported.untouched());
    // A failure does not hand the file over either: the host opened it and remains the one to
    // close it.
    EXPECT_EQ(fake::kernel().openFiles.count(run.file), 1u);
    EXPECT_TRUE(fake::callsOf(fake::Service::close).empty());
    EXPECT_EQ(fake::leftoversBesideHostFiles(), "");
    fake::reset();
  }
}

}  // namespace
