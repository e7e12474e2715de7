// Every layout of both versions, swept: row flags, each allocation failing in
// turn, each read coming up short in turn, and the file cut at every length.
// Whatever fails, the load says so and leaves nothing behind.
#include <gtest/gtest.h>

#include "case_names.h"
#include "expect_status.h"
#include "load_harness.h"

namespace {

using testsupport::PrintTo;

using loadtest::counting;
using loadtest::dumpFile;
using loadtest::LoadTest;
using testdump::X10Fields;
using testdump::X11Fields;

// One dump layout to sweep. The height is left to the test, which needs one row or three from the
// same layout; rowBytes is the length of one delivered row, not of one plane row. The file must
// hold no spare bytes, or EveryCutOfTheFileIsReported would meet a cut that still loads.
struct LayoutCase {
  const char* name;
  std::vector<uint8_t> (*file)(uint32_t height);  // exactly the bytes the load needs
  uint32_t rowBytes;
};
// Entries differ only in the first argument, their index; the sweeps check no colours, so the rest
// stay zero.
std::vector<std::vector<uint8_t>> x11Colors(uint32_t count) {
  std::vector<std::vector<uint8_t>> colors;
  for (uint32_t k = 0; k < count; ++k)
    colors.push_back(testdump::x11ColorBig(k, 0, 0, 0));
  return colors;
}

std::vector<std::vector<uint8_t>> x10Colors(int count) {
  std::vector<std::vector<uint8_t>> colors;
  for (int k = 0; k < count; ++k)
    colors.push_back(testdump::x10ColorBig(uint16_t(k), 0, 0, 0));
  return colors;
}

std::vector<uint8_t> x11ZPixmap(uint32_t height) {
  X11Fields f{.pixmap_height = height, .ncolors = 2};
  return dumpFile(testdump::x11Header(f), x11Colors(2), counting(4 * height));
}

// One plane, 32 pixels wide with 32-bit padding: 32 bits make a row of 4 bytes, hence 4 * height
// bytes of data.
std::vector<uint8_t> x11XYBitmap(uint32_t height) {
  X11Fields f{.pixmap_format = 0,
              .pixmap_depth = 1,
              .pixmap_width = 32,
              .pixmap_height = height,
              .bitmap_unit = 32,
              .bitmap_bit_order = 0,
              .bitmap_pad = 32,
              .ncolors = 2};
  return dumpFile(testdump::x11Header(f), x11Colors(2), counting(4 * height));
}

// Three planes of 4 bytes per row. The rows arrive with the planes unmerged, so the table gives 3
// x 4 = 12 bytes for this layout.
std::vector<uint8_t> x11XYPixmap(uint32_t height) {
  X11Fields f{.pixmap_format = 1, .pixmap_depth = 3, .pixmap_height = height, .ncolors = 2};
  return dumpFile(testdump::x11Header(f), x11Colors(2), counting(3 * 4 * height));
}

std::vector<uint8_t> x10ZFormat(uint32_t height) {
  X10Fields f{.pixmap_height = int32_t(height), .window_ncolors = 2};
  return dumpFile(testdump::x10Header(f), x10Colors(2), counting(4 * height));
}

// Also stores three 4-byte plane rows per row, but the planes are merged on loading, so the table
// gives 4 bytes here, not 12.
std::vector<uint8_t> x10XYFormat(uint32_t height) {
  X10Fields f{.display_planes = 3,
              .pixmap_format = 0,
              .pixmap_height = int32_t(height),
              .window_ncolors = 2};
  return dumpFile(testdump::x10Header(f), x10Colors(2), counting(3 * 4 * height));
}

const LayoutCase layoutCases[] = {
    {"X11ZPixmap", &x11ZPixmap, 4},    {"X11XYBitmap", &x11XYBitmap, 4},
    {"X11XYPixmap", &x11XYPixmap, 12}, {"X10ZFormat", &x10ZFormat, 4},
    {"X10XYFormat", &x10XYFormat, 4},
};

class LoadSweepTest : public LoadTest, public testing::WithParamInterface<LayoutCase> {};

TEST_P(LoadSweepTest, RowFlagsMarkTheFirstAndLastRow) {
  ASSERT_STATUS(run(GetParam().file(1), GetParam().rowBytes), statusOk);
  // A single row is both first and last: the common 0x23 plus 0x04 for first and 0x08 for last
  // gives 0x2F.
  EXPECT_EQ(sink.flags, (std::vector<uint32_t>{0x2F}));
  EXPECT_EQ(sink.indices, (std::vector<int32_t>{0}));
  // run starts with a fresh sink, so the expectations below see this load alone.
  ASSERT_STATUS(run(GetParam().file(3), GetParam().rowBytes), statusOk);
  EXPECT_EQ(sink.flags, (std::vector<uint32_t>{0x27, 0x23, 0x2B}));
  EXPECT_EQ(sink.indices, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(sink.counts, (std::vector<int32_t>{1, 1, 1}));
}

// Every block the load takes, failed in turn: each gives statusNoMemory before
// any row and releases everything, until the load no longer fails.
TEST_P(LoadSweepTest, EveryAllocationFailureIsCleanNoMemory) {
  std::vector<uint8_t> bytes = GetParam().file(3);
  for (uint64_t n = 1;; ++n) {
    // The reset must come before the fault is set, and gives each pass its own count of calls.
    fake::reset();
    fake::kernel().faults.failAllocAt = n;
    Status status = run(bytes, GetParam().rowBytes);
    // Fewer than n allocations means the fault never struck: every block has had its turn, and
    // this undisturbed load must succeed.
    if (fake::kernel().allocCalls < n) {
      EXPECT_STATUS(status, statusOk);
      EXPECT_EQ(sink.rows.size(), 3u);
      break;
    }
    EXPECT_STATUS(status, statusNoMemory) << "allocation " << n;
    EXPECT_TRUE(sink.rows.empty()) << "allocation " << n;
    // Checked in each pass, because the next reset would wipe out the evidence before the
    // fixture's own check after the test.
    EXPECT_EQ(fake::leftovers(), "") << "allocation " << n;
    // Ends the otherwise unbounded loop if the count never falls below n.
    ASSERT_LT(n, 100u);
  }
}

// Every read of the load, cut short in turn: the load reports it, however far
// it got, and leaves nothing behind.
TEST_P(LoadSweepTest, EveryShortReadIsReported) {
  std::vector<uint8_t> bytes = GetParam().file(3);
  for (uint64_t n = 1;; ++n) {
    fake::reset();
    fake::kernel().faults.shortReadAt = n;
    // One byte still arrives, so a reader that took only an empty read for a failure would be
    // caught.
    fake::kernel().faults.shortReadKeep = 1;
    Status status = run(bytes, GetParam().rowBytes);
    if (fake::kernel().readCalls < n) {
      EXPECT_STATUS(status, statusOk);
      break;
    }
    EXPECT_STATUS(status, statusReadFailed) << "read " << n;
    // Rows delivered before the failing read stand, but the last row can't be complete without the
    // last read, so at most two of the three arrive.
    EXPECT_LT(sink.rows.size(), 3u) << "read " << n;
    EXPECT_EQ(fake::leftovers(), "") << "read " << n;
    ASSERT_LT(n, 100u);
  }
}

TEST_P(LoadSweepTest, EveryCutOfTheFileIsReported) {
  std::vector<uint8_t> bytes = GetParam().file(3);
  // The full length is left out, since that file loads. For X10ZFormat the file has 40 + 2 x 8 + 3
  // x 4 = 68 bytes; a cut at 67 delivers two rows and fails in the third.
  for (size_t length = 0; length < bytes.size(); ++length) {
    fake::reset();
    Status status =
        run(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(length)), GetParam().rowBytes);
    EXPECT_STATUS(status, statusReadFailed) << "cut at " << length;
    EXPECT_LT(sink.rows.size(), 3u) << "cut at " << length;
    EXPECT_EQ(fake::leftovers(), "") << "cut at " << length;
  }
}

// Each entry of layoutCases runs through all four sweeps, so a new layout needs only a file
// builder and a table entry.
INSTANTIATE_TEST_SUITE_P(Layouts, LoadSweepTest, testing::ValuesIn(layoutCases),
                         testsupport::CaseName());

}  // namespace
