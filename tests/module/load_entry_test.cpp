// fltLoad: the way from a file name to a reader, the acceptance tests of both
// versions, and the release rule (file closed, then the header block freed).
#include <gtest/gtest.h>

#include <cstring>

#include "load_harness.h"

namespace {

using loadtest::dumpFile;
using loadtest::LoadTest;
using loadtest::trace;
using testdump::X10Fields;
using testdump::X11Fields;

using LoadEntryTest = LoadTest;

// The host calls that show that a reader ran.
std::vector<std::string> readerCalls() {
  return loadtest::only(trace(), {"grey", "fixed", "colors", "setPalette", "row"});
}

TEST_F(LoadEntryTest, NullFileNameOpensNothing) {
  std::vector<uint8_t> request = fake::loadRequestBytes(nullptr, &bitmap, &sink);
  EXPECT_EQ(testmodule::module().load(reinterpret_cast<LoadRequest*>(request.data())),
            statusNoFileName);
  EXPECT_TRUE(fake::kernel().calls.empty());
}

TEST_F(LoadEntryTest, OpenFailureIsReportedAndNothingIsHeld) {
  fake::kernel().faults.failOpen = true;
  EXPECT_EQ(run(dumpFile(testdump::x11Header({}), {}, std::vector<uint8_t>(8)), 4),
            statusOpenFailed);
  ASSERT_EQ(trace(), std::vector<std::string>{"open"});
  const fake::Call& open = fake::kernel().calls[0];
  EXPECT_EQ(open.name, loadtest::fileName);
  EXPECT_EQ(open.args, (std::vector<uint64_t>{0, 0x100}));
}

TEST_F(LoadEntryTest, MissingFileIsAnOpenFailure) {
  std::vector<uint8_t> request = fake::loadRequestBytes("absent.xwd", &bitmap, &sink);
  EXPECT_EQ(testmodule::module().load(reinterpret_cast<LoadRequest*>(request.data())),
            statusOpenFailed);
}

struct SniffCase {
  const char* name;
  std::vector<uint8_t> bytes;
  Status want;
};
void PrintTo(const SniffCase& c, std::ostream* os) {
  *os << c.name;
}

class LoadSniffTest : public LoadTest, public testing::WithParamInterface<SniffCase> {};

// Failures of the first eight bytes close the file and never allocate.
TEST_P(LoadSniffTest, ClosesTheFileWithoutAHeaderBlock) {
  EXPECT_EQ(run(GetParam().bytes, 4), GetParam().want);
  std::vector<std::string> calls = trace();
  EXPECT_EQ(calls.back(), "close");
  EXPECT_TRUE(loadtest::only(calls, {"alloc"}).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadSniffTest,
    testing::Values(SniffCase{"Empty", {}, statusReadFailed},
                    SniffCase{"SevenBytes", {0, 0, 0, 100, 0, 0, 0}, statusReadFailed},
                    SniffCase{"HeaderSize99", {0, 0, 0, 99, 0, 0, 0, 7}, statusBadFormat},
                    SniffCase{"Version8", {0, 0, 0, 100, 0, 0, 0, 8}, statusBadFormat},
                    SniffCase{"Version6Size39", {0, 0, 0, 39, 0, 0, 0, 6}, statusBadFormat}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(LoadEntryTest, NoHeaderBlockClosesTheFile) {
  fake::kernel().faults.failAllocAt = 1;
  EXPECT_EQ(run(dumpFile(testdump::x11Header({}), {}, std::vector<uint8_t>(8)), 4), statusNoMemory);
  EXPECT_EQ(trace(), (std::vector<std::string>{"open", "seek(0)", "read(4)", "read(4)",
                                               "alloc(1x100)=null", "close"}));
}

TEST_F(LoadEntryTest, ShortVersion7HeaderClosesThenFrees) {
  std::vector<uint8_t> bytes = testdump::x11Header({});
  bytes.resize(60);
  EXPECT_EQ(run(bytes, 4), statusReadFailed);
  EXPECT_EQ(trace(),
            (std::vector<std::string>{"open", "seek(0)", "read(4)", "read(4)", "alloc#1(1x100)",
                                      "seek(0)", "read(100)=60", "close", "free#1"}));
}

TEST_F(LoadEntryTest, ShortVersion6HeaderClosesThenFrees) {
  std::vector<uint8_t> bytes = testdump::x10Header({});
  bytes.resize(39);
  EXPECT_EQ(run(bytes, 4), statusReadFailed);
  EXPECT_EQ(trace(),
            (std::vector<std::string>{"open", "seek(0)", "read(4)", "read(4)", "alloc#1(1x40)",
                                      "seek(0)", "read(40)=39", "close", "free#1"}));
}

// The conversion's scratch block is the second block of the load.
TEST_F(LoadEntryTest, FailedHeaderConversionClosesThenFrees) {
  for (bool version7 : {true, false}) {
    fake::reset();
    fake::kernel().faults.failAllocAt = 2;
    std::vector<uint8_t> bytes = version7 ? testdump::x11Header({}) : testdump::x10Header({});
    bytes.resize(bytes.size() + 64);
    EXPECT_EQ(run(bytes, 4), statusNoMemory);
    std::vector<std::string> calls = trace();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2], "close");
    EXPECT_EQ(calls.back(), "free#1");
    EXPECT_TRUE(readerCalls().empty());
    EXPECT_EQ(fake::leftovers(), "");
  }
}

// The header block is the first block; the reader's blocks and the file come
// and go inside it: the file is closed, then the block is freed.
TEST_F(LoadEntryTest, ReaderFailureAfterRowsClosesThenFrees) {
  failAtRow = 1;
  failWith = -77;
  X11Fields f;
  f.pixmap_height = 3;
  EXPECT_EQ(run(dumpFile(testdump::x11Header(f), {}, loadtest::counting(12)), 4), -77);
  EXPECT_EQ(rows(), (std::vector<std::string>{"00 01 02 03", "04 05 06 07"}));
  std::vector<std::string> calls = trace();
  EXPECT_EQ(calls[calls.size() - 2], "close");
  EXPECT_EQ(calls.back(), "free#1");
}

// Each field of the header on both sides of its acceptance bound. A refused
// header never reaches the reader; an accepted one loads.
struct AcceptCase {
  const char* name;
  std::vector<uint8_t> file;
  bool accepted;
};
void PrintTo(const AcceptCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<uint8_t> x11Accepting(X11Fields f) {
  // A refused count needs no entries behind it.
  std::vector<std::vector<uint8_t>> colors(f.ncolors <= 65536 ? f.ncolors : 0,
                                           testdump::x11ColorBig(0, 0, 0, 0));
  return dumpFile(testdump::x11Header(f), colors, std::vector<uint8_t>(4096));
}

std::vector<uint8_t> x10Accepting(X10Fields f) {
  std::vector<std::vector<uint8_t>> colors(f.window_ncolors > 0 ? f.window_ncolors : 0,
                                           testdump::x10ColorBig(0, 0, 0, 0));
  return dumpFile(testdump::x10Header(f), colors, std::vector<uint8_t>(4096));
}

template <typename Fields, typename Change>
Fields with(Change change) {
  Fields f;
  change(f);
  return f;
}

std::vector<AcceptCase> acceptCases() {
  auto v7 = [](const char* name, auto change, bool accepted) {
    return AcceptCase{name, x11Accepting(with<X11Fields>(change)), accepted};
  };
  auto v6 = [](const char* name, auto change, bool accepted) {
    return AcceptCase{name, x10Accepting(with<X10Fields>(change)), accepted};
  };
  return {
      v7(
          "V7Defaults", [](X11Fields&) {}, true),
      v7(
          "V7HeaderSize300", [](X11Fields& f) { f.header_size = 300; }, true),
      v7(
          "V7BytesPerLine0", [](X11Fields& f) { f.bytes_per_line = 0; }, false),
      v7(
          "V7BytesPerLine1", [](X11Fields& f) { f.bytes_per_line = 1; }, true),
      v7(
          "V7Width0", [](X11Fields& f) { f.pixmap_width = 0; }, false),
      v7(
          "V7Height0", [](X11Fields& f) { f.pixmap_height = 0; }, false),
      v7(
          "V7Ncolors256", [](X11Fields& f) { f.ncolors = 256; }, true),
      v7(
          "V7Ncolors257", [](X11Fields& f) { f.ncolors = 257; }, false),
      v7(
          "V7Ncolors2Pow31", [](X11Fields& f) { f.ncolors = 0x80000000; }, false),
      // Deeper than 8 bits a screen writes an entry per channel level.
      v7(
          "V7Depth9Ncolors257",
          [](X11Fields& f) {
            f.pixmap_depth = 9;
            f.ncolors = 257;
          },
          true),
      v7(
          "V7Depth30Ncolors1024",
          [](X11Fields& f) {
            f.pixmap_depth = 30;
            f.ncolors = 1024;
          },
          true),
      v7(
          "V7Depth24Ncolors65536",
          [](X11Fields& f) {
            f.pixmap_depth = 24;
            f.ncolors = 65536;
          },
          true),
      v7(
          "V7Depth24Ncolors65537",
          [](X11Fields& f) {
            f.pixmap_depth = 24;
            f.ncolors = 65537;
          },
          false),
      v7(
          "V7Depth1Ncolors257",
          [](X11Fields& f) {
            f.pixmap_depth = 1;
            f.ncolors = 257;
          },
          false),
      v7(
          "V7Pad8", [](X11Fields& f) { f.bitmap_pad = 8; }, true),
      v7(
          "V7Pad16", [](X11Fields& f) { f.bitmap_pad = 16; }, true),
      v7(
          "V7Pad32", [](X11Fields& f) { f.bitmap_pad = 32; }, true),
      v7(
          "V7Pad24", [](X11Fields& f) { f.bitmap_pad = 24; }, false),
      v7(
          "V7Pad0", [](X11Fields& f) { f.bitmap_pad = 0; }, false),
      v7(
          "V7Format0", [](X11Fields& f) { f.pixmap_format = 0; }, true),
      v7(
          "V7Format1", [](X11Fields& f) { f.pixmap_format = 1; }, true),
      v7(
          "V7Format3", [](X11Fields& f) { f.pixmap_format = 3; }, false),
      // Fields that are the reader's business pass whatever they hold.
      v7(
          "V7OddUnitAndOrder",
          [](X11Fields& f) {
            f.bitmap_unit = 24;
            f.byte_order = 9;
            f.bitmap_bit_order = 7;
            f.visual_class = 99;
            f.colormap_entries = 0xFFFFFFFF;
          },
          true),
      v6(
          "V6Defaults", [](X10Fields&) {}, true),
      v6(
          "V6Planes8", [](X10Fields& f) { f.display_planes = 8; }, true),
      v6(
          "V6Planes9", [](X10Fields& f) { f.display_planes = 9; }, false),
      v6(
          "V6Ncolors256", [](X10Fields& f) { f.window_ncolors = 256; }, true),
      v6(
          "V6Ncolors257", [](X10Fields& f) { f.window_ncolors = 257; }, false),
      v6(
          "V6NcolorsNegative", [](X10Fields& f) { f.window_ncolors = -1; }, true),
      v6(
          "V6Format0", [](X10Fields& f) { f.pixmap_format = 0; }, true),
      v6(
          "V6Format2", [](X10Fields& f) { f.pixmap_format = 2; }, false),
      // Unsigned: a top bit makes it huge, not negative.
      v6(
          "V6FormatTopBit", [](X10Fields& f) { f.pixmap_format = 0x80000000; }, false),
      // Signed: a top bit makes it negative.
      v6(
          "V6WidthTopBit", [](X10Fields& f) { f.pixmap_width = int32_t(0x80000000); }, false),
      v6(
          "V6Width0", [](X10Fields& f) { f.pixmap_width = 0; }, false),
      v6(
          "V6HeightTopBit", [](X10Fields& f) { f.pixmap_height = int32_t(0x80000000); }, false),
      v6(
          "V6Height0", [](X10Fields& f) { f.pixmap_height = 0; }, false),
      v6(
          "V6HeaderSize100", [](X10Fields& f) { f.header_size = 100; }, true),
      v6(
          "V6DisplayType4WithColormap",
          [](X10Fields& f) {
            f.display_type = 4;
            f.window_ncolors = 2;
          },
          true),
  };
}

class LoadAcceptTest : public LoadTest, public testing::WithParamInterface<AcceptCase> {};

TEST_P(LoadAcceptTest, RefusesOnlyWhatTheBoundsRefuse) {
  // One byte is the shortest row any case delivers.
  Status status = run(GetParam().file, 1);
  if (GetParam().accepted) {
    EXPECT_EQ(status, statusOk);
    EXPECT_FALSE(sink.rows.empty());
  } else {
    EXPECT_EQ(status, statusBadFormat);
    EXPECT_TRUE(readerCalls().empty()) << "the reader ran";
    std::vector<std::string> calls = trace();
    EXPECT_EQ(calls[calls.size() - 2], "close");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadAcceptTest, testing::ValuesIn(acceptCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// Any host bytes beyond the named fields are not needed, and the request is
// handed on whole: the row callback sees the request's context and user data.
TEST_F(LoadEntryTest, RowsCarryTheRequestsContextAndBitmap) {
  ASSERT_EQ(run(x11Accepting({}), 4), statusOk);
  ASSERT_EQ(sink.rows.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(sink.hostContexts[i], 0x4C4F4144u);
    EXPECT_EQ(sink.bitmaps[i], &bitmap);
    EXPECT_EQ(sink.counts[i], 1);
  }
}

// The filter reads the request and the bitmap and writes neither.
TEST_F(LoadEntryTest, LeavesTheRequestAndTheBitmapAsTheHostFilledThem) {
  std::vector<uint8_t> bitmapBytes(sizeof(HostBitmap));
  for (size_t i = 0; i < bitmapBytes.size(); ++i)
    bitmapBytes[i] = uint8_t(i * 7 + 1);
  std::memcpy(&bitmap, bitmapBytes.data(), sizeof bitmap);
  sink.rowBytes = 4;
  fake::kernel().files[loadtest::fileName] = x11Accepting({});
  std::vector<uint8_t> request = fake::loadRequestBytes(loadtest::fileName, &bitmap, &sink);
  std::vector<uint8_t> before = request;
  ASSERT_EQ(testmodule::module().load(reinterpret_cast<LoadRequest*>(request.data())), statusOk);
  EXPECT_EQ(request, before);
  EXPECT_EQ(std::memcmp(&bitmap, bitmapBytes.data(), sizeof bitmap), 0);
}

}  // namespace
