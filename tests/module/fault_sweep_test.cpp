// Fault sweeps over every layout of both versions and every depth a save can
// write: the n-th hkAlloc fails, or the n-th hkRead or hkWrite comes up short,
// for every n the unfailed run reaches. Each run must give the status of its
// fault, deliver or fetch nothing after it, keep what came before it exactly as
// the unfailed run had it, and leave no block, palette or file behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_names.h"
#include "expect_bytes.h"
#include "expect_status.h"
#include "fake_kernel.h"
#include "load_harness.h"
#include "save_scripted_host.h"

namespace {

using testsupport::PrintTo;

using testdump::X10Fields;
using testdump::X11Fields;

// Shared by the load and save cases; the expected row and write counts are derived from it.
constexpr uint32_t height = 3;

struct LoadCase {
  const char* name;
  std::vector<uint8_t> file;
  uint32_t rowBytes;  // what each delivered row holds
};
// Entry k has pixel k and red k * 0x1111, which reaches 0xFFFF at k = 15 and is cut to 16 bits
// from there on: k = 16 gives 0x1110.
std::vector<std::vector<uint8_t>> x11Colors(uint32_t count) {
  std::vector<std::vector<uint8_t>> colors;
  for (uint32_t k = 0; k < count; ++k)
    colors.push_back(testdump::x11ColorBig(k, uint16_t(k * 0x1111), 0x8000, uint16_t(~k)));
  return colors;
}

std::vector<std::vector<uint8_t>> x10Colors(int count) {
  std::vector<std::vector<uint8_t>> colors;
  for (int k = 0; k < count; ++k)
    colors.push_back(testdump::x10ColorBig(uint16_t(k), uint16_t(k * 0x1111), 0x8000, 0x0100));
  return colors;
}

// Version 7 row layout: ZPixmap of the given bits per pixel, or XYBitmap.
LoadCase x11Rows(const char* name, uint32_t format, uint32_t depth, uint32_t bits, uint32_t ncolors,
                 uint32_t visual, uint32_t byteOrder = 1) {
  // Five pixels are padded to whole 32-bit words: 1 bit per pixel gives 4 bytes per line, 16 bits
  // give 12, 24 bits give 16 and 32 bits give 20. A delivered row is expected to be as long as a
  // stored one.
  X11Fields f{.pixmap_format = format,
              .pixmap_depth = depth,
              .pixmap_width = 5,
              .pixmap_height = height,
              .byte_order = byteOrder,
              .bitmap_unit = format == 0 ? 32u : 8u,
              .bitmap_pad = 32,
              .bits_per_pixel = bits,
              .bytes_per_line = (5 * bits + 31) / 32 * 4,
              .visual_class = visual,
              .colormap_entries = ncolors,
              .ncolors = ncolors};
  return {name,
          loadtest::dumpFile(testdump::x11Header(f), x11Colors(ncolors),
                             loadtest::counting(f.bytes_per_line * height, 0x40)),
          f.bytes_per_line};
}

LoadCase x11Planes(const char* name, uint32_t depth, uint32_t ncolors) {
  X11Fields f{.pixmap_format = 1, .pixmap_depth = depth, .bits_per_pixel = depth};
  // Forty one-bit pixels exceed one 32-bit word, so each plane row takes 8 bytes. A delivered row
  // has the length of all its plane rows together, 32 bytes at depth 4, and the file holds three
  // times that.
  f.pixmap_width = 40;  // two words per plane row
  f.pixmap_height = height;
  f.bytes_per_line = 8;
  f.ncolors = f.colormap_entries = ncolors;
  return {name,
          loadtest::dumpFile(testdump::x11Header(f), x11Colors(ncolors),
                             loadtest::counting(depth * 8 * height, 0x10)),
          depth * 8};
}

LoadCase x10(const char* name, uint32_t format, int32_t planes, int16_t ncolors,
             int32_t displayType) {
  X10Fields f{.display_type = displayType,
              .display_planes = planes,
              .pixmap_format = format,
              .pixmap_width = 9,
              .pixmap_height = int32_t(height),
              .window_ncolors = ncolors};
  // A delivered row is the packed one, padded to 32 bits: 9 pixels of 4 bits are 36 bits, hence 8
  // bytes. Format 0 stores more than it delivers, since each plane row of 9 bits fills its own
  // word: four planes take 16 bytes per row in the file.
  uint32_t rowBytes = (9 * uint32_t(planes) + 31) / 32 * 4;
  uint32_t dataBytes = format == 1 ? rowBytes * height : uint32_t(planes) * 4 * height;
  return {name,
          loadtest::dumpFile(testdump::x10Header(f), x10Colors(ncolors),
                             loadtest::counting(dataBytes, 0x20)),
          rowBytes};
}

// A layout added here joins both load sweeps without further changes, because the fault positions
// are measured from each case's own unfailed run.
std::vector<LoadCase> loadCases() {
  return {
      x11Rows("X11Z1WithColormap", 2, 1, 1, 2, 1),
      x11Rows("X11Z4Grey", 2, 4, 4, 0, 1),
      x11Rows("X11Z4LsbWithColormap", 2, 4, 4, 16, 3, 0),
      x11Rows("X11Z8WithColormap", 2, 8, 8, 16, 3),
      x11Rows("X11Z8Fixed", 2, 8, 8, 0, 2),
      x11Rows("X11Z16Direct", 2, 16, 16, 0, 5),
      x11Rows("X11Z24True", 2, 24, 24, 0, 4),
      x11Rows("X11Z32With256Entries", 2, 24, 32, 256, 4),
      x11Rows("X11XYBitmap", 0, 1, 1, 0, 0),
      x11Rows("X11XYBitmapWithColormap", 0, 1, 1, 2, 0),
      x11Planes("X11XYPixmap4", 4, 0),
      x11Planes("X11XYPixmap8WithColormap", 8, 4),
      x10("X10Z1WithColormap", 1, 1, 2, 1),
      x10("X10Z8Fixed", 1, 8, 0, 3),
      x10("X10Z4Grey", 1, 4, 0, 0),
      x10("X10XY4WithColormap", 0, 4, 16, 3),
      x10("X10XY1Grey", 0, 1, 0, 0),
  };
}

// Index of the n-th call of a service in the log; the log's size if none.
size_t nthCall(fake::Service service, uint64_t n) {
  // Counting starts at 1, and n goes down only on calls of the wanted service because the
  // comparison short-circuits before the decrement.
  const std::vector<fake::Call>& calls = fake::kernel().calls;
  for (size_t k = 0; k < calls.size(); ++k)
    if (calls[k].service == service && --n == 0)
      return k;
  return calls.size();
}

// The search includes index itself, which is harmless because the faulted call is an alloc or a
// read, not a row. An index equal to the log's size gives false.
bool rowAfter(size_t index) {
  const std::vector<fake::Call>& calls = fake::kernel().calls;
  for (size_t k = index; k < calls.size(); ++k)
    if (calls[k].service == fake::Service::row)
      return true;
  return false;
}

// SetUp's run without faults is the yardstick. Each sweep step then resets the fake kernel, plants
// one fault, loads the same file again and compares the rows in the sink with the saved ones.
class LoadFaultSweep : public loadtest::LoadTest, public testing::WithParamInterface<LoadCase> {
 protected:
  // The unfailed load: its rows, and how many blocks and reads it takes.
  void SetUp() override {
    loadtest::LoadTest::SetUp();
    ASSERT_STATUS(run(GetParam().file, GetParam().rowBytes), statusOk);
    ASSERT_EQ(sink.rows.size(), height);
    // A copy, since the later runs deliver into the same sink.
    whole = sink.rows;
    allocs = fake::kernel().allocCalls;
    reads = fake::kernel().readCalls;
  }

  // What every failed run shares: the rows before the fault are the unfailed
  // run's, none follows it, and the books are clean.
  void expectCleanStop(const std::string& what, size_t faultIndex) {
    // Keeps whole[k] below in range. A failed ASSERT leaves only this helper, so the sweep itself
    // goes on to its next n.
    ASSERT_LE(sink.rows.size(), whole.size()) << what;
    for (size_t k = 0; k < sink.rows.size(); ++k)
      EXPECT_BYTES(sink.rows[k], whole[k]) << what << ", row " << k;
    EXPECT_FALSE(rowAfter(faultIndex)) << what << ": a row after the fault";
    EXPECT_EQ(fake::leftovers(), "") << what;
  }

  std::vector<std::vector<uint8_t>> whole;
  uint64_t allocs = 0, reads = 0;
};

TEST_P(LoadFaultSweep, EveryAllocationFailureGivesNoMemory) {
  ASSERT_GT(allocs, 0u);
  for (uint64_t n = 1; n <= allocs; ++n) {
    // The reset must precede both the fault and the run: nthCall counts from the start of the log,
    // which may hold only this run's calls.
    fake::reset();
    fake::kernel().faults.failAllocAt = n;
    Status status = run(GetParam().file, GetParam().rowBytes);
    std::string what = "allocation " + std::to_string(n);
    EXPECT_STATUS(status, statusNoMemory) << what;
    expectCleanStop(what, nthCall(fake::Service::alloc, n));
  }
}

TEST_P(LoadFaultSweep, EveryShortReadGivesReadFailed) {
  ASSERT_GT(reads, 0u);
  // The faulted read yields nothing at all or a single byte, so both an empty and a partial result
  // are tried.
  for (uint32_t keep : {0u, 1u}) {
    for (uint64_t n = 1; n <= reads; ++n) {
      fake::reset();
      fake::kernel().faults.shortReadAt = n;
      fake::kernel().faults.shortReadKeep = keep;
      Status status = run(GetParam().file, GetParam().rowBytes);
      std::string what = "read " + std::to_string(n) + " keeping " + std::to_string(keep);
      size_t index = nthCall(fake::Service::read, n);
      // Guards the log access below, as nthCall returns the log's size when the read was not made.
      ASSERT_LT(index, fake::kernel().calls.size()) << what;
      const fake::Call& read = fake::kernel().calls[index];
      // Keeping one byte of a one-byte read leaves it complete: the result 1 equals the requested
      // length in args[1]. Such a run has met no fault and must succeed.
      if (uint64_t(read.result) == read.args[1]) {
        EXPECT_STATUS(status, statusOk) << what << " was not short";
        continue;
      }
      EXPECT_STATUS(status, statusReadFailed) << what;
      expectCleanStop(what, index);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, LoadFaultSweep, testing::ValuesIn(loadCases()),
                         testsupport::CaseName());

struct SaveCase {
  const char* name;
  int32_t formatCode, bits;
};
// Depths above 8 appear only with the X11 format code; both X10 codes are swept at 1, 4 and 8
// bits.
const SaveCase saveCases[] = {
    {"X11Depth1", formatX11Dump, 1},       {"X11Depth4", formatX11Dump, 4},
    {"X11Depth8", formatX11Dump, 8},       {"X11Depth16", formatX11Dump, 16},
    {"X11Depth24", formatX11Dump, 24},     {"X11Depth32", formatX11Dump, 32},
    {"X10Depth1", formatX10Dump, 1},       {"X10Depth4", formatX10Dump, 4},
    {"X10Depth8", formatX10Dump, 8},       {"X10AltDepth1", formatX10DumpAlt, 1},
    {"X10AltDepth4", formatX10DumpAlt, 4}, {"X10AltDepth8", formatX10DumpAlt, 8},
};

// Works like the load sweep, but the yardstick is the finished output file, and each failed run is
// judged by the prefix it left and by the callbacks the host received.
class SaveFaultSweep : public testing::TestWithParam<SaveCase> {
 protected:
  void SetUp() override {
    fake::reset();
    ASSERT_STATUS(run(), statusOk);
    whole = fake::kernel().files["out.xwd"];
    allocs = fake::kernel().allocCalls;
    writes = fake::kernel().writeCalls;
    // One write for the header, one for the colormap at 8 bits or less, and one per row: 5 writes
    // at depth 8, 4 at depth 24. The short-write sweep relies on this order to tell how many rows
    // were fetched.
    ASSERT_EQ(writes, GetParam().bits <= 8 ? 2u + height : 1u + height);
  }
  void TearDown() override { EXPECT_EQ(fake::leftovers(), ""); }

  // Starts from a fresh Save so that the recorded events belong to this run alone. It does not
  // reset the fake kernel, which lets the callers plant a fault first.
  Status run() {
    save = savehost::Save{};
    save.formatCode = GetParam().formatCode;
    save.bitsPerPixel = GetParam().bits;
    save.sourceHeight = int32_t(height);
    save.host.width = 5;
    save.host.height = int32_t(height);
    save.host.bytesPerLine = (5 * GetParam().bits + 31) / 32 * 4;
    // A full palette for the depth, so 2, 16 or 256 colours, and none above 8 bits.
    save.host.contextColors = GetParam().bits <= 8 ? 1u << GetParam().bits : 0;
    return save.run();
  }

  // The file holds a prefix of the unfailed file, the host got its finishSave
  // once, and the file was closed last.
  void expectCleanStop(const std::string& what, size_t length) {
    const std::vector<uint8_t>& file = fake::kernel().files["out.xwd"];
    ASSERT_EQ(file.size(), length) << what;
    // This form of std::equal reads as many bytes of whole as file has, so length must not exceed
    // the unfailed size.
    EXPECT_TRUE(std::equal(file.begin(), file.end(), whole.begin())) << what;
    EXPECT_EQ(save.eventsOf(savehost::Callback::finish).size(), 1u) << what;
    EXPECT_EQ(fake::callsOf(fake::Service::close).size(), 1u) << what;
    EXPECT_EQ(fake::kernel().calls.back().service, fake::Service::close) << what;
    EXPECT_EQ(fake::leftovers(), "") << what;
  }

  savehost::Save save;
  std::vector<uint8_t> whole;
  uint64_t allocs = 0, writes = 0;
};

TEST_P(SaveFaultSweep, EveryAllocationFailureGivesNoMemory) {
  ASSERT_GT(allocs, 0u);
  for (uint64_t n = 1; n <= allocs; ++n) {
    fake::reset();
    fake::kernel().faults.failAllocAt = n;
    std::string what = "allocation " + std::to_string(n);
    EXPECT_STATUS(run(), statusNoMemory) << what;
    // Length 0 together with the empty fetch list states an ordering rule: all blocks are obtained
    // before the first byte is written or the first row is fetched.
    expectCleanStop(what, 0);
    EXPECT_TRUE(save.eventsOf(savehost::Callback::fetch).empty()) << what;
  }
}

TEST_P(SaveFaultSweep, EveryShortWriteGivesWriteFailed) {
  // Unlike the reads, each write must count as short even with 3 bytes kept; the smallest
  // bytesPerLine here is 4, for 5 pixels of 1 or 4 bits.
  for (uint32_t keep : {0u, 3u}) {
    for (uint64_t n = 1; n <= writes; ++n) {
      fake::reset();
      fake::kernel().faults.shortWriteAt = n;
      fake::kernel().faults.shortWriteKeep = keep;
      std::string what = "write " + std::to_string(n) + " keeping " + std::to_string(keep);
      EXPECT_STATUS(run(), statusWriteFailed) << what;
      // Everything before the short write, then what it kept.
      size_t length = 0;
      for (const fake::Call& call : fake::callsOf(fake::Service::write))
        length += size_t(call.result);
      // The short write is the n-th, so a total of n shows that nothing was written after it.
      EXPECT_EQ(fake::callsOf(fake::Service::write).size(), n) << what << ": no write after it";
      expectCleanStop(what, length);
      // Writes 1 and 2 are header and colormap; each later one is a row,
      // fetched just before it.
      uint64_t firstRow = GetParam().bits <= 8 ? 3 : 2;
      // The failing row counts as fetched: at depth 8, n = 4 gives 4 - 3 + 1 = 2 rows, at depth 24
      // it gives 3. The condition keeps the unsigned subtraction from wrapping when the header or
      // colormap write fails.
      size_t fetched = n >= firstRow ? size_t(n - firstRow + 1) : 0;
      EXPECT_EQ(save.eventsOf(savehost::Callback::fetch).size(), fetched) << what;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, SaveFaultSweep, testing::ValuesIn(saveCases),
                         testsupport::CaseName());

}  // namespace
