// Saves that fail in the kernel's services or are handed unusable values:
// the status, what the file holds, and that the file is closed and the host's
// finishSave runs once.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "case_names.h"
#include "clean_books.h"
#include "dump_writers.h"
#include "expect_status.h"
#include "fake_kernel.h"
#include "save_scripted_host.h"

namespace {

using testsupport::PrintTo;

using savehost::Callback;
using savehost::Save;

// Each case arms exactly one of these. openFails ignores FaultCase::at, so its rows carry 0 there.
enum class Fault { openFails, allocFails, shortWrite };

struct FaultCase {
  const char* name;
  int32_t formatCode, bits;
  Fault fault;
  uint64_t at;  // the n-th hkAlloc or hkWrite of the save
  Status status;
  int64_t fileBytes;  // what the file holds afterwards; -1: never created
};

// Short writes keep 10 bytes. Writes are numbered header 1, colormap 2 and
// rows on; a 24-bit file has no colormap. A version 7 header is 101 bytes,
// the 100 of its fields and the NUL of its window name.
const FaultCase faultCases[] = {
    {"X11OpenFails", formatX11Dump, 8, Fault::openFails, 0, statusCreateFailed, -1},
    {"X10OpenFails", formatX10Dump, 8, Fault::openFails, 0, statusCreateFailed, -1},
    {"X11HeaderScratch", formatX11Dump, 8, Fault::allocFails, 1, statusNoMemory, 0},
    {"X10HeaderScratch", formatX10Dump, 8, Fault::allocFails, 1, statusNoMemory, 0},
    {"X11ShortHeader", formatX11Dump, 8, Fault::shortWrite, 1, statusWriteFailed, 10},
    {"X11ShortColormap", formatX11Dump, 8, Fault::shortWrite, 2, statusWriteFailed, 111},
    {"X11ShortFirstRow", formatX11Dump, 8, Fault::shortWrite, 3, statusWriteFailed, 3173 + 10},
    {"X11ShortSecondRow", formatX11Dump, 4, Fault::shortWrite, 4, statusWriteFailed, 293 + 16 + 10},
    {"X11ShortRowWithoutColormap", formatX11Dump, 24, Fault::shortWrite, 2, statusWriteFailed, 111},
    {"X10ShortHeader", formatX10Dump, 1, Fault::shortWrite, 1, statusWriteFailed, 10},
    {"X10ShortColormap", formatX10Dump, 8, Fault::shortWrite, 2, statusWriteFailed, 50},
    {"X10ShortFirstRow", formatX10Dump, 4, Fault::shortWrite, 3, statusWriteFailed, 168 + 10},
};

using SaveFault = fake::CleanBooksCaseTest<FaultCase>;

// Each fault is armed before run(), so the counts in FaultCase::at start with the save's own first
// allocation or write. Three rows are asked for so that even a short second row leaves one
// unwritten, which gives the check for later writes something to catch. X11ShortSecondRow traces
// as 100 header bytes, 16 colormap entries of 12 bytes (292), one whole row of 16, then 10 bytes
// of the next: 318.
TEST_P(SaveFault, FailsWithTheFileClosedAndWhatWasWrittenLeft) {
  const FaultCase& c = GetParam();
  fake::Faults& faults = fake::kernel().faults;
  if (c.fault == Fault::openFails)
    faults.failOpen = true;
  if (c.fault == Fault::allocFails)
    faults.failAllocAt = c.at;
  if (c.fault == Fault::shortWrite) {
    faults.shortWriteAt = c.at;
    faults.shortWriteKeep = 10;
  }
  Save save;
  save.formatCode = c.formatCode;
  save.bitsPerPixel = c.bits;
  save.sourceHeight = 3;
  save.host.height = 3;
  save.host.bytesPerLine = 16;
  // The table holds exactly the colours the depth can index, 16 at 4 bits. Above 8 bits it is
  // empty, so the context block ends after its first 8 bytes and a colour read there would run
  // past it.
  save.host.contextColors = c.bits <= 8 ? 1u << c.bits : 0;
  EXPECT_STATUS(save.run(), c.status);
  // finishSave is owed once prepareSave has run, even when the open fails and there is no file to
  // close.
  EXPECT_EQ(save.eventsOf(Callback::finish).size(), 1u);

  auto file = fake::kernel().files.find("out.xwd");
  // A failed open must leave no entry in the fake file table, and no close may follow because
  // there is no handle to close. The exact trace also rules out an allocation before the open.
  if (c.fileBytes < 0) {
    EXPECT_EQ(file, fake::kernel().files.end());
    EXPECT_EQ(fake::serviceTrace(), (std::vector<std::string>{"open"})) << "nothing after it";
    return;
  }
  // From here on the file was created, so it must exist even when it is empty. The allocation
  // cases expect 0 bytes because the header scratch is requested after the open.
  ASSERT_NE(file, fake::kernel().files.end());
  EXPECT_EQ(int64_t(file->second.size()), c.fileBytes);
  EXPECT_EQ(fake::callsOf(fake::Service::close).size(), 1u);
  // The last kernel call of any kind has to be the close, so scratch memory must be given back
  // before it.
  EXPECT_EQ(fake::kernel().calls.back().service, fake::Service::close) << "nothing after it";
  if (c.fault == Fault::allocFails) {
    EXPECT_TRUE(fake::callsOf(fake::Service::write).empty());
  }
  if (c.fault == Fault::shortWrite) {
    // The short write itself is counted. With at = 4 the log holds the header, the colormap and
    // two rows, and the third row is never tried.
    EXPECT_EQ(fake::callsOf(fake::Service::write).size(), c.at) << "no write after the short one";
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, SaveFault, testing::ValuesIn(faultCases), testsupport::CaseName());

// Values from prepareSave that cannot be written from. They are refused
// before the file is created, and the host still gets its finishSave.
struct UnusableCase {
  const char* name;
  int32_t formatCode, bits;
  bool noConverted, noContext, noRowBuffer;
  // These two come from different bitmaps: bytesPerLine goes into the converted one, sourceHeight
  // into the source. The converted height stays at its default of 2, so the negative height cases
  // prove that the source's height is the one checked.
  int32_t bytesPerLine, sourceHeight;
  Status status;
};

// Each row spoils a single value and leaves the rest usable, so the status can only come from that
// value. The missing colour table is tried only at 8 bits and below, since deeper saves do not
// read one.
const UnusableCase unusableCases[] = {
    {"X11NoConvertedBitmap", formatX11Dump, 24, true, false, false, 16, 2, statusNullArgument},
    {"X10NoConvertedBitmap", formatX10Dump, 8, true, false, false, 16, 2, statusNullArgument},
    {"X11NoColourTableAt1Bit", formatX11Dump, 1, false, true, false, 16, 2, statusNullArgument},
    {"X11NoColourTableAt8Bits", formatX11Dump, 8, false, true, false, 16, 2, statusNullArgument},
    {"X10NoColourTableAt4Bits", formatX10Dump, 4, false, true, false, 16, 2, statusNullArgument},
    {"X11NegativeRowLength", formatX11Dump, 24, false, false, false, -4, 2, statusBadFormat},
    {"X10NegativeRowLength", formatX10Dump, 8, false, false, false, -1, 2, statusBadFormat},
    {"X11NegativeHeight", formatX11Dump, 24, false, false, false, 16, -1, statusBadFormat},
    {"X10NegativeHeight", formatX10Dump, 1, false, false, false, 16, -3, statusBadFormat},
    {"X11NoRowBuffer", formatX11Dump, 32, false, false, true, 16, 2, statusNullArgument},
    {"X10NoRowBuffer", formatX10Dump, 1, false, false, true, 16, 2, statusNullArgument},
};

using SaveUnusable = fake::CleanBooksCaseTest<UnusableCase>;

TEST_P(SaveUnusable, RefusedBeforeTheFileIsCreated) {
  const UnusableCase& c = GetParam();
  Save save;
  save.formatCode = c.formatCode;
  save.bitsPerPixel = c.bits;
  save.sourceHeight = c.sourceHeight;
  save.host.deliverConverted = !c.noConverted;
  save.host.deliverContext = !c.noContext;
  save.host.deliverRowBuffer = !c.noRowBuffer;
  save.host.bytesPerLine = c.bytesPerLine;
  // A fixed size is needed for the negative row lengths. Left at 0, the host would size its buffer
  // from bytesPerLine converted to unsigned, and -4 would ask for 4294967292 bytes.
  save.host.rowBufferBytes = 16;
  EXPECT_STATUS(save.run(), c.status);
  // prepareSave has to run, since it supplies the bad values, but no row may be requested after
  // it.
  EXPECT_TRUE(save.eventsOf(Callback::fetch).empty());
  EXPECT_EQ(save.eventsOf(Callback::finish).size(), 1u);
  // No kernel service at all may be used, which covers scratch allocations as well as the open.
  EXPECT_TRUE(fake::kernel().calls.empty());
  EXPECT_EQ(fake::kernel().files.count("out.xwd"), 0u);
}

INSTANTIATE_TEST_SUITE_P(PrepareResults, SaveUnusable, testing::ValuesIn(unusableCases),
                         testsupport::CaseName());

TEST(SaveUsable, WhatNoRowIsReadFromMayBeMissing) {
  // A true-colour save reads no colour table; a save of no rows, or of empty
  // rows, writes nothing from the row buffer.
  struct Case {
    const char* what;
    int32_t bits;
    bool noContext, noRowBuffer;
    int32_t bytesPerLine, sourceHeight;
  };
  const Case cases[] = {{"no colour table at 16 bits", 16, true, false, 8, 2},
                        {"no colour table at 32 bits", 32, true, false, 16, 2},
                        {"no row buffer and no rows", 8, false, true, 8, 0},
                        {"no row buffer and empty rows", 24, false, true, 0, 2}};
  for (const Case& c : cases) {
    // The cases share one test body, so the fake kernel is reset for each. Otherwise files and
    // calls left by one case would count in the leftovers check of the next.
    fake::reset();
    Save save;
    save.bitsPerPixel = c.bits;
    save.sourceHeight = c.sourceHeight;
    save.host.deliverContext = !c.noContext;
    save.host.deliverRowBuffer = !c.noRowBuffer;
    save.host.bytesPerLine = c.bytesPerLine;
    save.host.contextColors = c.bits <= 8 ? 1u << c.bits : 0;
    EXPECT_STATUS(save.run(), statusOk) << c.what;
    // Success alone is not enough: the shortcuts for absent rows or colours must still release
    // what the save acquired.
    EXPECT_EQ(fake::leftovers(), "") << c.what;
  }
}

// The writers themselves, handed a depth that fltSave never passes on.
TEST(SaveWriters, DepthOutsideTheTableClosesTheFileUnwritten) {
  struct Case {
    Status (*writer)(SaveRequest*, uint32_t, ConversionContext*, HostBitmap*, uint8_t*);
    int32_t bits;
  };
  // The depths 16 and 24 are refused only by the X10 writer; the X11 writer accepts them in the
  // cases above. Each writer therefore has to be tested against its own set of depths.
  const Case cases[] = {{xwd::writeX11Dump, 2},  {xwd::writeX11Dump, 12}, {xwd::writeX11Dump, 64},
                        {xwd::writeX10Dump, 16}, {xwd::writeX10Dump, 24}, {xwd::writeX10Dump, 2}};
  for (const Case& c : cases) {
    fake::reset();
    std::vector<uint8_t> source(0x48, 0), converted(0x48, 0), context(8 + 4 * 256, 0), row(16, 0);
    // Only the file name, source bitmap and depth are filled in, at the offsets Save::run uses.
    // The callback slots stay zero because the writer is expected to return before it fetches a
    // row.
    std::vector<uint8_t> request(0x3C8, 0);
    const char* name = "out.xwd";
    std::memcpy(request.data() + 0x00, &name, 8);
    uint8_t* sourceAddress = source.data();
    std::memcpy(request.data() + 0x08, &sourceAddress, 8);
    std::memcpy(request.data() + 0x10, &c.bits, 4);
    EXPECT_STATUS(c.writer(reinterpret_cast<SaveRequest*>(request.data()), 16,
                           reinterpret_cast<ConversionContext*>(context.data()),
                           reinterpret_cast<HostBitmap*>(converted.data()), row.data()),
                  statusBadBitsPerPixel)
        << c.bits;
    // The depth is rejected after the file has been opened and positioned, so the writer has to
    // close it on this path itself. A write would show up in the trace between seek and close.
    EXPECT_EQ(fake::serviceTrace(), (std::vector<std::string>{"open", "seek", "close"}));
    EXPECT_TRUE(fake::kernel().files["out.xwd"].empty());
    EXPECT_EQ(fake::leftovers(), "");
  }
}

}  // namespace
