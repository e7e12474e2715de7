// The records as a host lays them out: raw bytes at the documented offsets,
// at misaligned addresses, so that a layout or alignment fault shows.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dump_bytes.h"
#include "expect_status.h"
#include "fake_kernel.h"
#include "module_under_test.h"

namespace {

// The two fills differ from each other, so a byte copied between request and info would show as
// well as a stray write.
constexpr uint8_t requestFill = 0x5A;
constexpr uint8_t infoFill = 0xC3;
// One past the last field: the int32 at 0x450 ends at 0x454.
constexpr size_t infoBytes = 0x454;
constexpr size_t guard = 16;  // host bytes past the last field

// The addresses handed in are often misaligned. memcpy may write there, while a store through a
// cast T pointer would be undefined behaviour and could trap in a sanitizer build.
template <typename T>
void putAt(uint8_t* at, T value) {
  std::memcpy(at, &value, sizeof value);
}
template <typename T>
T getAt(const uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// Half-open, as offsets from the start of the info: end is the first byte after the range.
struct WrittenRange {
  size_t begin, end;
};
// The bytes of ImageFileInfo that fltInfo fills; the whole compression field
// counts as its own.
const WrittenRange infoFields[] = {
    {0x004, 0x008}, {0x408, 0x414}, {0x41C, 0x424}, {0x424, 0x44C}, {0x44C, 0x454}};

// False for the gaps between the ranges, such as 0x008 to 0x407 and 0x414 to 0x41B, so those bytes
// must still hold the fill after a successful call.
bool writtenByFilter(size_t offset) {
  for (const WrittenRange& r : infoFields)
    if (offset >= r.begin && offset < r.end)
      return true;
  return false;
}

struct RawRun {
  Status status;
  std::vector<uint8_t> requestBytes, infoBytesSeen;
  std::vector<uint8_t> requestSent;  // the request as the host filled it
  size_t requestBase, infoBase;
};

// Each base is the number of fill bytes in front of its record, which shifts the record off
// alignment and also catches writes before its start. The buffers end with guard bytes for writes
// past its end.
RawRun runRaw(const std::vector<uint8_t>& file, size_t requestBase, size_t infoBase) {
  fake::reset();
  fake::kernel().files["raw.xwd"] = file;
  FileHandle handle = fake::hostOpen("raw.xwd");
  RawRun run{0,
             std::vector<uint8_t>(requestBase + 0x1C + guard, requestFill),
             std::vector<uint8_t>(infoBase + infoBytes + guard, infoFill),
             {},
             requestBase,
             infoBase};
  uint8_t* request = run.requestBytes.data() + requestBase;
  uint8_t* info = run.infoBytesSeen.data() + infoBase;
  putAt<uint64_t>(request + 0x0C, handle);
  putAt<uint8_t*>(request + 0x14, info);
  // The copy is taken after both fields are in place and before the call, so any later difference
  // is the module's doing.
  run.requestSent = run.requestBytes;
  run.status = testmodule::module().info(reinterpret_cast<InfoRequest*>(request));
  return run;
}

class HostRecords : public ::testing::TestWithParam<size_t> {
 protected:
  void TearDown() override { fake::reset(); }
};

TEST_P(HostRecords, InfoIsFilledAtItsOffsetsAndNothingElseIsWritten) {
  const size_t base = GetParam();
  // The sizes have a different value in each byte, so a swapped or shifted byte changes the
  // result. The version 7 data size is 0x506070000, which needs the upper half of the 64-bit
  // field. For version 6, (1 x 33 + 31) / 32 gives 2 units, so rows of 8 bytes.
  struct {
    const char* what;
    std::vector<uint8_t> file;
    int32_t formatCode, width, height, bits;
    uint64_t dataSize;
  } cases[] = {
      {"version 7",
       testdump::x11Header({.pixmap_depth = 24,
                            .pixmap_width = 0x01020304,
                            .pixmap_height = 0x00050607,
                            .bits_per_pixel = 32,
                            .bytes_per_line = 0x10000}),
       133, 0x01020304, 0x00050607, 24, uint64_t{0x10000} * 0x00050607},
      {"version 6",
       testdump::x10Header({.display_planes = 1, .pixmap_width = 33, .pixmap_height = 0x70000}),
       132, 33, 0x70000, 1, uint64_t{8} * 0x70000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The request at the base, the info at an odd offset of its own.
    RawRun run = runRaw(c.file, base, base + 3);
    ASSERT_STATUS(run.status, statusOk);
    const uint8_t* info = run.infoBytesSeen.data() + run.infoBase;
    EXPECT_EQ(getAt<int32_t>(info + 0x004), c.formatCode);
    EXPECT_EQ(getAt<int32_t>(info + 0x408), c.width);
    EXPECT_EQ(getAt<int32_t>(info + 0x40C), c.height);
    EXPECT_EQ(getAt<int32_t>(info + 0x410), c.bits);
    EXPECT_EQ(getAt<uint64_t>(info + 0x41C), c.dataSize);
    const uint8_t none[10] = {'N', 0, 'o', 0, 'n', 0, 'e', 0, 0, 0};  // UTF-16LE
    EXPECT_EQ(std::memcmp(info + 0x424, none, sizeof none), 0);
    EXPECT_EQ(getAt<int32_t>(info + 0x44C), 1);
    EXPECT_EQ(getAt<int32_t>(info + 0x450), 1);

    // Runs over the whole buffer, including the bytes before the record and the guard after it. A
    // negative offset in the message means a write in front of the record.
    for (size_t i = 0; i < run.infoBytesSeen.size(); ++i) {
      bool inRecord = i >= run.infoBase && i < run.infoBase + infoBytes;
      if (inRecord && writtenByFilter(i - run.infoBase))
        continue;
      ASSERT_EQ(run.infoBytesSeen[i], infoFill)
          << "host byte at info offset " << int64_t(i) - int64_t(run.infoBase);
    }
    EXPECT_EQ(testdump::hex(run.requestBytes), testdump::hex(run.requestSent))
        << "the request is the host's alone";
  }
}

// Adding 5 keeps the info's alignment different from the request's, and over the eight bases it
// still takes every remainder modulo 8.
TEST_P(HostRecords, AFailedInfoWritesNoByte) {
  const size_t base = GetParam();
  RawRun run = runRaw(testdump::x11Header({.file_version = 9}), base, base + 5);
  EXPECT_STATUS(run.status, statusBadFormat);
  EXPECT_EQ(testdump::hex(run.requestBytes), testdump::hex(run.requestSent));
  for (size_t i = 0; i < run.infoBytesSeen.size(); ++i)
    ASSERT_EQ(run.infoBytesSeen[i], infoFill) << "info byte " << i;
}

// Every base from aligned to one short of the next 8-byte boundary.
INSTANTIATE_TEST_SUITE_P(Bases, HostRecords, ::testing::Range<size_t>(0, 8));

}  // namespace
