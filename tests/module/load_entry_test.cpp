// fltLoad: the way from a file name to a reader, and the release rule (file
// closed, then the header block freed). Which headers are refused is
// header_checks_test.cpp's.
#include <gtest/gtest.h>

#include <cstring>

#include "case_names.h"
#include "expect_bytes.h"
#include "expect_status.h"
#include "load_harness.h"

namespace {

using testsupport::PrintTo;

using loadtest::dumpFile;
using loadtest::LoadTest;
using loadtest::trace;
using testdump::X11Fields;

using LoadEntryTest = LoadTest;

TEST_F(LoadEntryTest, NullFileNameOpensNothing) {
  std::vector<uint8_t> request = fake::loadRequestBytes(nullptr, &bitmap, &sink);
  EXPECT_STATUS(testmodule::module().load(reinterpret_cast<LoadRequest*>(request.data())),
                statusNoFileName);
  EXPECT_TRUE(fake::kernel().calls.empty());
}

TEST_F(LoadEntryTest, OpenFailureIsReportedAndNothingIsHeld) {
  fake::kernel().faults.failOpen = true;
  EXPECT_STATUS(run(dumpFile(testdump::x11Header({}), {}, std::vector<uint8_t>(8)), 4),
                statusOpenFailed);
  ASSERT_EQ(trace(), std::vector<std::string>{"open"});
  const fake::Call& open = fake::kernel().calls[0];
  EXPECT_EQ(open.name, loadtest::fileName);
  EXPECT_EQ(open.args, (std::vector<uint64_t>{0, 0x100}));
}

TEST_F(LoadEntryTest, MissingFileIsAnOpenFailure) {
  std::vector<uint8_t> request = fake::loadRequestBytes("absent.xwd", &bitmap, &sink);
  EXPECT_STATUS(testmodule::module().load(reinterpret_cast<LoadRequest*>(request.data())),
                statusOpenFailed);
}

struct SniffCase {
  const char* name;
  std::vector<uint8_t> bytes;
  Status want;
};
class LoadSniffTest : public LoadTest, public testing::WithParamInterface<SniffCase> {};

// Failures of the first eight bytes close the file and never allocate.
TEST_P(LoadSniffTest, ClosesTheFileWithoutAHeaderBlock) {
  EXPECT_STATUS(run(GetParam().bytes, 4), GetParam().want);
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
    testsupport::CaseName());

TEST_F(LoadEntryTest, NoHeaderBlockClosesTheFile) {
  fake::kernel().faults.failAllocAt = 1;
  EXPECT_STATUS(run(dumpFile(testdump::x11Header({}), {}, std::vector<uint8_t>(8)), 4),
                statusNoMemory);
  EXPECT_EQ(trace(), (std::vector<std::string>{"open", "seek(0)", "read(4)", "read(4)",
                                               "alloc(1x100)=null", "close"}));
}

TEST_F(LoadEntryTest, ShortVersion7HeaderClosesThenFrees) {
  std::vector<uint8_t> bytes = testdump::x11Header({});
  bytes.resize(60);
  EXPECT_STATUS(run(bytes, 4), statusReadFailed);
  EXPECT_EQ(trace(),
            (std::vector<std::string>{"open", "seek(0)", "read(4)", "read(4)", "alloc#1(1x100)",
                                      "seek(0)", "read(100)=60", "close", "free#1"}));
}

TEST_F(LoadEntryTest, ShortVersion6HeaderClosesThenFrees) {
  std::vector<uint8_t> bytes = testdump::x10Header({});
  bytes.resize(39);
  EXPECT_STATUS(run(bytes, 4), statusReadFailed);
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
    EXPECT_STATUS(run(bytes, 4), statusNoMemory);
    std::vector<std::string> calls = trace();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2], "close");
    EXPECT_EQ(calls.back(), "free#1");
    EXPECT_TRUE(loadtest::readerCalls().empty());
    EXPECT_EQ(fake::leftovers(), "");
  }
}

// The header block is the first block; the reader's blocks and the file come
// and go inside it: the file is closed, then the block is freed.
TEST_F(LoadEntryTest, ReaderFailureAfterRowsClosesThenFrees) {
  failAtRow = 1;
  failWith = -77;
  X11Fields f{.pixmap_height = 3};
  EXPECT_EQ(run(dumpFile(testdump::x11Header(f), {}, loadtest::counting(12)), 4), -77);
  EXPECT_EQ(rows(), (std::vector<std::string>{"00 01 02 03", "04 05 06 07"}));
  std::vector<std::string> calls = trace();
  EXPECT_EQ(calls[calls.size() - 2], "close");
  EXPECT_EQ(calls.back(), "free#1");
}

// Any host bytes beyond the named fields are not needed, and the request is
// handed on whole: the row callback sees the request's context and user data.
TEST_F(LoadEntryTest, RowsCarryTheRequestsContextAndBitmap) {
  ASSERT_STATUS(run(dumpFile(testdump::x11Header({}), {}, std::vector<uint8_t>(4096)), 4),
                statusOk);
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
  fake::kernel().files[loadtest::fileName] =
      dumpFile(testdump::x11Header({}), {}, std::vector<uint8_t>(4096));
  std::vector<uint8_t> request = fake::loadRequestBytes(loadtest::fileName, &bitmap, &sink);
  std::vector<uint8_t> before = request;
  ASSERT_STATUS(testmodule::module().load(reinterpret_cast<LoadRequest*>(request.data())),
                statusOk);
  EXPECT_BYTES(request, before);
  EXPECT_EQ(std::memcmp(&bitmap, bitmapBytes.data(), sizeof bitmap), 0);
}

}  // namespace
