// The format routines linked in directly: header and colour entry conversions,
// colormap reading, and where the image data starts.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "colormap.h"
#include "dump_bytes.h"
#include "dump_records.h"
#include "expect_status.h"
#include "fake_kernel.h"

namespace {

using testdump::hex;

// The sourceFile expected on each memory and palette call; it must equal the path the format
// routines pass.
const char16_t toolsPath[] = u"src/fileformats/c/xwd/common/xwdtools";

// Returns a copy, so a snapshot stays as it was when the record is converted in place afterwards.
std::vector<uint8_t> bytesOf(const void* record, size_t size) {
  auto* b = static_cast<const uint8_t*>(record);
  return std::vector<uint8_t>(b, b + size);
}

// Every memory and palette call of the format routines names their own path.
void expectToolsPaths() {
  // Looks only at the log since the last fake::reset. In a test that resets per case, TearDown
  // therefore covers just the final case unless the loop calls this itself. File services such as
  // read and seek are passed over.
  for (const fake::Call& call : fake::kernel().calls) {
    if (call.service != fake::Service::alloc && call.service != fake::Service::free &&
        call.service != fake::Service::freePalette)
      continue;
    EXPECT_EQ(call.sourceFile, toolsPath) << fake::serviceName(call.service);
    EXPECT_GT(call.line, 0) << fake::serviceName(call.service);
  }
}

class FormatRoutines : public ::testing::Test {
 protected:
  void SetUp() override { fake::reset(); }
  void TearDown() override {
    // Both checks need the log and the books of the test, so they come before the reset. The tests
    // leave the file from openBytes open, which is why the leftovers check used here is the one
    // that sets host files aside.
    expectToolsPaths();
    EXPECT_EQ(fake::leftoversBesideHostFiles(), "");
    fake::reset();
  }
};

// --- conversions ---------------------------------------------------------

struct SwapCase {
  const char* what;
  uint64_t size;
  // The lambdas hide the record type, so one loop can drive all four conversions. The pointer must
  // lead to at least size bytes, aligned for the record.
  std::function<Status(void*)> swap;
};

const SwapCase swapCases[] = {
    {"swapX11Header", 100,
     [](void* r) { return xwd::swapX11Header(static_cast<xwd::X11DumpHeader*>(r)); }},
    {"swapX10Header", 40,
     [](void* r) { return xwd::swapX10Header(static_cast<xwd::X10DumpHeader*>(r)); }},
    {"swapX11ColorEntry", 12,
     [](void* r) { return xwd::swapX11ColorEntry(static_cast<xwd::X11ColorEntry*>(r)); }},
    {"swapX10ColorEntry", 8,
     [](void* r) { return xwd::swapX10ColorEntry(static_cast<xwd::X10ColorEntry*>(r)); }},
};

// Steps of 7 modulo 256 repeat only after 256 bytes, so all bytes of a record differ (1, 8, 15, 22
// and so on) and any exchange of two of them shows.
std::vector<uint8_t> counting(uint64_t size) {
  std::vector<uint8_t> bytes(size);
  for (uint64_t i = 0; i < size; ++i)
    bytes[i] = uint8_t(i * 7 + 1);
  return bytes;
}

TEST_F(FormatRoutines, EachConversionIsItsOwnInverseThroughOneScratchBlock) {
  for (const SwapCase& c : swapCases) {
    SCOPED_TRACE(c.what);
    // Empties the log, so that the four calls expected below are those of this case's two
    // conversions.
    fake::reset();
    // Room for the largest record, the 100-byte header, and aligned because the bytes are accessed
    // through the record types.
    alignas(8) uint8_t record[100];
    std::vector<uint8_t> original = counting(c.size);
    std::memcpy(record, original.data(), c.size);
    ASSERT_STATUS(c.swap(record), statusOk);
    // Without this check a conversion that did nothing would pass the round trip.
    EXPECT_NE(hex(bytesOf(record, c.size)), hex(original));
    ASSERT_STATUS(c.swap(record), statusOk);
    EXPECT_EQ(hex(bytesOf(record, c.size)), hex(original));

    // One block of the record's size per conversion, freed before it returns.
    std::vector<std::string> trace = fake::serviceTrace();
    EXPECT_EQ(trace, (std::vector<std::string>{"alloc", "free", "alloc", "free"}));
    const std::vector<fake::Call>& calls = fake::kernel().calls;
    ASSERT_EQ(calls.size(), 4u);
    // The block size is the product of two arguments, so the check accepts any split of it, such
    // as 1 x 100 or 100 x 1.
    EXPECT_EQ(calls[0].args[0] * calls[0].args[1], c.size);
    // The free must name the very block that the preceding alloc returned.
    EXPECT_EQ(calls[1].args[0], uint64_t(calls[0].result));
    expectToolsPaths();
    EXPECT_EQ(fake::leftoversBesideHostFiles(), "");
  }
}

TEST_F(FormatRoutines, EachConversionLeavesTheRecordAsItWasWithoutAScratchBlock) {
  for (const SwapCase& c : swapCases) {
    SCOPED_TRACE(c.what);
    fake::reset();
    // Refuses the first allocation, which is the scratch block. The record must not be touched
    // before that block is obtained, or the comparison below would find it half converted.
    fake::kernel().faults.failAllocAt = 1;
    alignas(8) uint8_t record[100];
    std::vector<uint8_t> original = counting(c.size);
    std::memcpy(record, original.data(), c.size);
    EXPECT_STATUS(c.swap(record), statusNoMemory);
    EXPECT_EQ(hex(bytesOf(record, c.size)), hex(original));
    // No block was handed out, so there is nothing to give back.
    EXPECT_TRUE(fake::callsOf(fake::Service::free).empty());
    EXPECT_EQ(fake::leftoversBesideHostFiles(), "");
  }
}

TEST_F(FormatRoutines, SwapX11HeaderBringsEveryFieldToMemoryOrder) {
  // The values have distinct bytes or a set top bit, so a wrong byte order or a lost high byte
  // changes the result. The fields lie from the start of the header to near its end.
  testdump::X11Fields f{.header_size = 100,
                        .pixmap_width = 0x01020304,
                        .byte_order = 0,
                        .bytes_per_line = 0xA0B0C0D0,
                        .ncolors = 256,
                        .window_bdrwidth = 0xFEDCBA98};
  std::vector<uint8_t> file = testdump::x11Header(f);
  // 100 is 0x64 and comes last in its word: the header is big-endian in the file even though
  // byte_order is 0 here.
  EXPECT_EQ(hex({file.begin(), file.begin() + 8}), "00 00 00 64 00 00 00 07");
  xwd::X11DumpHeader header;
  std::memcpy(&header, file.data(), sizeof header);
  ASSERT_STATUS(xwd::swapX11Header(&header), statusOk);
  EXPECT_EQ(header.header_size, 100u);
  EXPECT_EQ(header.file_version, 7u);
  EXPECT_EQ(header.pixmap_width, 0x01020304u);
  EXPECT_EQ(header.byte_order, 0u);
  EXPECT_EQ(header.bytes_per_line, 0xA0B0C0D0u);
  EXPECT_EQ(header.ncolors, 256u);
  EXPECT_EQ(header.window_bdrwidth, 0xFEDCBA98u);
}

TEST_F(FormatRoutines, SwapX10HeaderExchangesTheSixteenBitFieldsAsSixteenBits) {
  std::vector<uint8_t> file = testdump::x10Header({.pixmap_width = 0x00ABCDEF,
                                                   .window_width = 2,
                                                   .window_bdrwidth = 0x1234,
                                                   .window_ncolors = 256});
  // The tail from offset 28 consists of six 16-bit fields. Reversing 12 34 01 00 as one 32-bit
  // word would give 00 01 34 12, so the border width would read as 256 and the colour count as
  // 0x1234, each in the other's place.
  EXPECT_EQ(hex({file.begin() + 28, file.end()}), "00 02 00 02 00 00 00 00 12 34 01 00");
  xwd::X10DumpHeader header;
  std::memcpy(&header, file.data(), sizeof header);
  ASSERT_STATUS(xwd::swapX10Header(&header), statusOk);
  EXPECT_EQ(header.header_size, 40u);
  EXPECT_EQ(header.file_version, 6u);
  EXPECT_EQ(header.pixmap_width, 0x00ABCDEF);
  EXPECT_EQ(header.window_width, 2);
  EXPECT_EQ(header.window_bdrwidth, 0x1234);
  EXPECT_EQ(header.window_ncolors, 256);

  // Edits the file bytes, not the converted header, which is why the header is copied and
  // converted once more below. The count -2 is FF FE in two bytes and must not come back as 65534.
  testdump::editX10Header(file, [](testdump::X10Fields& f) { f.window_ncolors = -2; });
  EXPECT_EQ(hex({file.begin() + 38, file.end()}), "FF FE");
  std::memcpy(&header, file.data(), sizeof header);
  ASSERT_STATUS(xwd::swapX10Header(&header), statusOk);
  EXPECT_EQ(header.window_ncolors, -2) << "a signed count";
}

TEST_F(FormatRoutines, SwapX11ColorEntryLeavesFlagsAndPadInPlace) {
  // Pixel is one 32-bit value and the colours are 16-bit ones, but flags and pad are single bytes.
  // Swapping the last two as a pair would give flags 0 and pad 7.
  const uint8_t file[12] = {0x01, 0, 0, 0, 0x33, 0, 0x22, 0, 0x11, 0, 0x07, 0x00};
  xwd::X11ColorEntry entry;
  std::memcpy(&entry, file, sizeof entry);
  ASSERT_STATUS(xwd::swapX11ColorEntry(&entry), statusOk);
  EXPECT_EQ(entry.pixel, 1u << 24);
  EXPECT_EQ(entry.red, 0x3300);
  EXPECT_EQ(entry.green, 0x2200);
  EXPECT_EQ(entry.blue, 0x1100);
  EXPECT_EQ(entry.flags, 7);
  EXPECT_EQ(entry.pad, 0);
}

// --- readColormap ----------------------------------------------------------

// Opens bytes as a file of the fake kernel.
FileHandle openBytes(const std::vector<uint8_t>& bytes) {
  // Replaces any earlier content under this name. The handle is left open for the rest of the test
  // case.
  fake::kernel().files["colormap.xwd"] = bytes;
  return fake::hostOpen("colormap.xwd");
}

// Builds the header as it stands after conversion, in memory order, which is the form readColormap
// takes. The fields not set here are zero.
xwd::X11DumpHeader x11Memory(uint32_t headerSize, uint32_t byteOrder, uint32_t ncolors) {
  xwd::X11DumpHeader h{};
  h.header_size = headerSize;
  h.file_version = 7;
  h.byte_order = byteOrder;
  h.ncolors = ncolors;
  return h;
}

// A version 7 file: header_size bytes, then the entries as given.
std::vector<uint8_t> x11File(uint32_t headerSize,
                             const std::vector<std::vector<uint8_t>>& entries) {
  // The filler stands in for a header, since the tests pass the real one separately. An entry read
  // from too early an offset would contain 0x99 bytes.
  std::vector<uint8_t> bytes(headerSize, 0x99);
  for (const auto& e : entries)
    testdump::append(bytes, e);
  return bytes;
}

TEST_F(FormatRoutines, Version7EntriesConvertUnderBothDefinedByteOrders) {
  // The third pixel is stored as 02 00 00 00, which an unconverted little-endian read would take
  // for 2, the pixel of the second entry.
  const std::vector<std::vector<uint8_t>> entries = {
      testdump::x11ColorBig(0x00000001, 0x1234, 0x5678, 0x9ABC),
      testdump::x11ColorBig(0x00000002, 0xFF00, 0x0100, 0x8000),
      testdump::x11ColorBig(0x02000000, 0x0011, 0x2233, 0x4455, 3),
  };
  struct {
    const char* what;
    uint32_t byteOrder;
    uint32_t ncolors;
  } cases[] = {
      {"MSBFirst", 1, 3},
      // No look-ahead: the first pixels (1 then 2) decide nothing.
      {"LSBFirst", 0, 3},
      {"LSBFirst, one entry", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake::reset();
    // A header size of 120 exceeds the 100-byte record, so a seek to the record's size instead of
    // header_size would land in the filler.
    FileHandle file = openBytes(x11File(120, entries));
    xwd::X11DumpHeader header = x11Memory(120, c.byteOrder, c.ncolors);
    xwd::X11ColorEntry read[3];
    // Marks all three slots, so that the one-entry case can show the other slots were not written.
    std::memset(read, 0xEE, sizeof read);
    ASSERT_STATUS(xwd::readColormap(read, &header, file, 12), statusOk);
    const uint32_t pixels[] = {1, 2, 0x02000000};
    for (uint32_t k = 0; k < c.ncolors; ++k) {
      SCOPED_TRACE(k);
      xwd::X11ColorEntry want;
      std::memcpy(&want, entries[k].data(), 12);
      EXPECT_EQ(read[k].pixel, pixels[k]);
      // The expected value is put together from the stored bytes by hand, 0x12 << 8 | 0x34 =
      // 0x1234, so it does not depend on the conversion under test.
      EXPECT_EQ(read[k].red, uint16_t(entries[k][4] << 8 | entries[k][5]));
      EXPECT_EQ(read[k].green, uint16_t(entries[k][6] << 8 | entries[k][7]));
      EXPECT_EQ(read[k].blue, uint16_t(entries[k][8] << 8 | entries[k][9]));
      EXPECT_EQ(read[k].flags, entries[k][10]);
    }
    // The colormap is read once, from header_size, one entry per read.
    std::vector<fake::Call> seeks = fake::callsOf(fake::Service::seek);
    ASSERT_EQ(seeks.size(), 1u);
    EXPECT_EQ(seeks[0].args[1], 120u);
    std::vector<fake::Call> reads = fake::callsOf(fake::Service::read);
    ASSERT_EQ(reads.size(), c.ncolors);
    for (const fake::Call& r : reads)
      EXPECT_EQ(r.args[1], 12u);
    if (c.ncolors < 3) {
      uint8_t untouched[12];
      std::memset(untouched, 0xEE, sizeof untouched);
      EXPECT_EQ(std::memcmp(&read[c.ncolors], untouched, 12), 0) << "no more than ncolors";
    }
    EXPECT_EQ(fake::leftoversBesideHostFiles(), "");
  }
}

TEST_F(FormatRoutines, Version7EntriesUnderAnUndefinedByteOrderStayAsStored) {
  const std::vector<std::vector<uint8_t>> entries = {
      testdump::x11ColorBig(0x00000001, 0x1234, 0x5678, 0x9ABC),
      testdump::x11ColorBig(0x02000000, 0x0011, 0x2233, 0x4455),
  };
  // The nearest value after the two defined ones, and the largest a 32-bit field can hold.
  for (uint32_t byteOrder : {2u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(byteOrder);
    fake::reset();
    FileHandle file = openBytes(x11File(100, entries));
    xwd::X11DumpHeader header = x11Memory(100, byteOrder, 2);
    xwd::X11ColorEntry read[2];
    ASSERT_STATUS(xwd::readColormap(read, &header, file, 12), statusOk);
    EXPECT_EQ(hex(bytesOf(&read[0], 12)), hex(entries[0]));
    EXPECT_EQ(hex(bytesOf(&read[1], 12)), hex(entries[1]));
    // Each conversion takes a scratch block, so a log without allocations confirms that none was
    // tried.
    EXPECT_TRUE(fake::callsOf(fake::Service::alloc).empty());
    EXPECT_EQ(fake::callsOf(fake::Service::read).size(), 2u);
    EXPECT_EQ(fake::leftoversBesideHostFiles(), "");
  }
}

TEST_F(FormatRoutines, Version6EntriesAlwaysConvert) {
  std::vector<uint8_t> bytes = testdump::x10Header({.header_size = 48, .window_ncolors = 2});
  // Written as plain bytes to pin the 8-byte layout independently of x10ColorBig: a 16-bit pixel
  // 0x0005, then red, green and blue.
  testdump::append(bytes, {0x00, 0x05, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC});
  testdump::append(bytes, testdump::x10ColorBig(0xFFFF, 0x0001, 0x8000, 0xFF00));
  FileHandle file = openBytes(bytes);
  xwd::X10DumpHeader header{};
  header.header_size = 48;
  header.file_version = 6;
  header.window_ncolors = 2;
  xwd::X10ColorEntry read[2];
  ASSERT_STATUS(xwd::readColormap(read, &header, file, 8), statusOk);
  EXPECT_EQ(read[0].pixel, 5);
  EXPECT_EQ(read[0].red, 0x1234);
  EXPECT_EQ(read[0].green, 0x5678);
  EXPECT_EQ(read[0].blue, 0x9ABC);
  // The pixel is unsigned: 0xFFFF must not turn into -1.
  EXPECT_EQ(read[1].pixel, 0xFFFF);
  EXPECT_EQ(read[1].red, 0x0001);
  EXPECT_EQ(read[1].green, 0x8000);
  EXPECT_EQ(read[1].blue, 0xFF00);
  std::vector<fake::Call> seeks = fake::callsOf(fake::Service::seek);
  ASSERT_EQ(seeks.size(), 1u);
  EXPECT_EQ(seeks[0].args[1], 48u);
}

TEST_F(FormatRoutines, Version6CountsOfZeroOrLessReadNothing) {
  // Taken as unsigned, -1 would mean 65535 entries and -32768 would mean 32768, so the sign has to
  // be respected before any loop or size calculation.
  for (int16_t ncolors : {int16_t{0}, int16_t{-1}, int16_t{-32768}}) {
    SCOPED_TRACE(ncolors);
    fake::reset();
    std::vector<uint8_t> bytes = testdump::x10Header({.window_ncolors = ncolors});
    // Supplies bytes beyond the 40-byte header, so that a mistaken read would find data and not
    // merely hit the end of the file.
    bytes.resize(200, 0x42);
    FileHandle file = openBytes(bytes);
    xwd::X10DumpHeader header{};
    header.header_size = 40;
    header.window_ncolors = ncolors;
    uint8_t buffer[16];
    std::memset(buffer, 0xEE, sizeof buffer);
    EXPECT_STATUS(xwd::readColormap(buffer, &header, file, 8), statusOk);
    EXPECT_TRUE(fake::callsOf(fake::Service::read).empty());
    EXPECT_EQ(buffer[0], 0xEE);
    EXPECT_EQ(fake::leftoversBesideHostFiles(), "");
  }
}

TEST_F(FormatRoutines, OtherEntrySizesReadNothing) {
  // None of these is 8 or 12, the two entry sizes that select a layout. Any other size counts as
  // success without even a seek, although the header announces one entry.
  for (uint32_t size : {0u, 4u, 10u, 16u}) {
    SCOPED_TRACE(size);
    fake::reset();
    FileHandle file = openBytes(x11File(100, {testdump::x11ColorBig(1, 2, 3, 4)}));
    xwd::X11DumpHeader header = x11Memory(100, 1, 1);
    uint8_t buffer[16];
    std::memset(buffer, 0xEE, sizeof buffer);
    EXPECT_STATUS(xwd::readColormap(buffer, &header, file, size), statusOk);
    EXPECT_TRUE(fake::callsOf(fake::Service::read).empty());
    EXPECT_TRUE(fake::callsOf(fake::Service::seek).empty());
    EXPECT_EQ(buffer[0], 0xEE);
    EXPECT_EQ(fake::leftoversBesideHostFiles(), "");
  }
}

// A colormap of three entries whose third read or conversion fails.
TEST_F(FormatRoutines, AFailedEntryStopsTheColormapWithEarlierEntriesKept) {
  const std::vector<std::vector<uint8_t>> entries = {
      testdump::x11ColorBig(1, 0x1100, 0x2200, 0x3300),
      testdump::x11ColorBig(2, 0x4400, 0x5500, 0x6600),
      testdump::x11ColorBig(3, 0x7700, 0x8800, 0x9900),
  };
  const std::vector<uint8_t> v6Entries[] = {
      testdump::x10ColorBig(1, 0x1100, 0x2200, 0x3300),
      testdump::x10ColorBig(2, 0x4400, 0x5500, 0x6600),
      testdump::x10ColorBig(3, 0x7700, 0x8800, 0x9900),
  };
  // Entries are counted from 0, so entry 2 is the third. A cut at 30 leaves 30 - 2 * 12 = 6 bytes
  // of it in version 7, and 19 leaves 19 - 2 * 8 = 3 in version 6. The refused cases keep the
  // whole colormap and fail allocation 3, because each conversion takes one block.
  struct {
    const char* what;
    uint32_t entrySize;
    size_t fileCut;  // bytes of colormap in the file
    uint64_t failAllocAt;
    Status status;
    uint32_t readsMade;
    size_t heldBytes;  // bytes of the third entry delivered as read
  } cases[] = {
      {"v7 file ends inside entry 2", 12, 30, 0, statusReadFailed, 3, 6},
      {"v7 entry 2 conversion refused", 12, 36, 3, statusNoMemory, 3, 12},
      {"v6 file ends inside entry 2", 8, 19, 0, statusReadFailed, 3, 3},
      {"v6 entry 2 conversion refused", 8, 24, 3, statusNoMemory, 3, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake::reset();
    std::vector<uint8_t> colormap;
    for (int k = 0; k < 3; ++k)
      testdump::append(colormap, c.entrySize == 12 ? entries[k] : v6Entries[k]);
    // Drops the end of the colormap for the cases where the file ends early; with 36 or 24 bytes
    // nothing is lost.
    colormap.resize(c.fileCut);
    uint32_t headerSize = c.entrySize == 12 ? 100 : 40;
    std::vector<uint8_t> bytes(headerSize, 0);
    testdump::append(bytes, colormap);
    FileHandle file = openBytes(bytes);
    fake::kernel().faults.failAllocAt = c.failAllocAt;

    // Holds three entries of the larger size, and the filler shows where the delivered bytes end.
    alignas(8) uint8_t buffer[36];
    std::memset(buffer, 0xEE, sizeof buffer);
    Status status;
    if (c.entrySize == 12) {
      xwd::X11DumpHeader header = x11Memory(100, 1, 3);
      status = xwd::readColormap(buffer, &header, file, 12);
    } else {
      xwd::X10DumpHeader header{};
      header.header_size = 40;
      header.window_ncolors = 3;
      status = xwd::readColormap(buffer, &header, file, 8);
    }
    EXPECT_STATUS(status, c.status);
    EXPECT_EQ(fake::callsOf(fake::Service::read).size(), c.readsMade);
    // Entries 0 and 1 converted: their red is 0x1100 and 0x4400 in memory order.
    uint16_t red0, red1;
    // Red follows the pixel, which takes 4 bytes in a version 7 entry and 2 in a version 6 entry.
    std::memcpy(&red0, buffer + (c.entrySize == 12 ? 4 : 2), 2);
    std::memcpy(&red1, buffer + c.entrySize + (c.entrySize == 12 ? 4 : 2), 2);
    EXPECT_EQ(red0, 0x1100);
    EXPECT_EQ(red1, 0x4400);
    // Entry 2 holds what was read of it, unconverted, and nothing more.
    std::vector<uint8_t> third(buffer + 2 * c.entrySize, buffer + 3 * c.entrySize);
    std::vector<uint8_t> want(colormap.begin() + 2 * c.entrySize,
                              colormap.begin() + 2 * c.entrySize + c.heldBytes);
    // Extends the delivered bytes to a full entry with the filler, so one comparison covers both
    // what was read and what must stay untouched.
    want.resize(c.entrySize, 0xEE);
    EXPECT_EQ(hex(third), hex(want));
    EXPECT_EQ(fake::leftoversBesideHostFiles(), "");
  }
}

// --- where the data starts -----------------------------------------------

TEST_F(FormatRoutines, DataOffsetsAndPlaneRows) {
  // The offset is the header size plus 12 bytes per colour: 120 + 2 * 12 = 144 and 100 + 256 * 12
  // = 3172. In the last case both terms use the largest 32-bit value, giving 13 times that value,
  // which needs 64-bit arithmetic.
  struct {
    uint32_t headerSize, ncolors;
    uint64_t offset;
  } x11[] = {
      {100, 0, 100},
      {120, 2, 144},
      {100, 256, 3172},
      {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFFull * 13},  // no wrap in 64 bits
  };
  for (const auto& c : x11) {
    xwd::X11DumpHeader h = x11Memory(c.headerSize, 1, c.ncolors);
    uint64_t offset = 0;
    EXPECT_STATUS(xwd::x11DataOffset(&h, &offset), statusOk);
    EXPECT_EQ(offset, c.offset) << c.headerSize << " + 12 x " << c.ncolors;
  }

  // Here an entry takes 8 bytes: 40 + 3 * 8 = 64 and 48 + 256 * 8 = 2096. The count is signed, so
  // 32767 is the largest colormap possible.
  struct {
    uint32_t headerSize;
    int16_t ncolors;
    uint64_t offset;
  } x10[] = {
      {40, 0, 40},
      {40, 3, 64},
      {48, 256, 2096},
      {40, 32767, 40 + 8 * 32767},
      // A negative count is no colormap: the data never starts inside the header.
      {40, -1, 40},
      {40, -32768, 40},
  };
  for (const auto& c : x10) {
    xwd::X10DumpHeader h{};
    h.header_size = c.headerSize;
    h.window_ncolors = c.ncolors;
    uint64_t offset = 0;
    EXPECT_STATUS(xwd::x10DataOffset(&h, &offset), statusOk);
    EXPECT_EQ(offset, c.offset) << c.headerSize << " + 8 x " << c.ncolors;
  }

  // One bit per pixel, rounded up to 32 bits and given in bytes: 32 pixels fit in 4 bytes, 33 need
  // 8. The largest 32-bit width rounds up to 2^32 bits, or 0x20000000 bytes, so the rounding must
  // not be done in 32 bits.
  struct {
    uint64_t width, length;
  } rows[] = {{0, 0}, {1, 4}, {32, 4}, {33, 8}, {64, 8}, {65, 12}, {0xFFFFFFFF, 0x20000000}};
  for (const auto& c : rows) {
    uint64_t length = 0;
    ASSERT_STATUS(xwd::planeRowLength(c.width, &length), statusOk);
    EXPECT_EQ(length, c.length) << "width " << c.width;
  }
  uint64_t length = 0;
  // Adding 31 to this width wraps to 30 in 64 bits and would yield a length of 0. The test asks
  // only for some failure status, not for a particular one.
  EXPECT_STATUS_NE(xwd::planeRowLength(UINT64_MAX, &length), statusOk)
      << "a width that cannot be padded";
}

}  // namespace
