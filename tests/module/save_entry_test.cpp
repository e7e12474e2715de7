// fltSave as the host sees it: which requests it refuses before any callback,
// and the order and arguments of prepareSave, fetchSaveRow and finishSave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_names.h"
#include "clean_books.h"
#include "expect_bytes.h"
#include "expect_status.h"
#include "fake_kernel.h"
#include "save_scripted_host.h"

namespace {

using testsupport::PrintTo;

using savehost::Callback;
using savehost::Event;
using savehost::Save;

using SaveEntry = fake::CleanBooksTest<>;

// Turns a pointer into the integer form in which the events record addresses, so the two can be
// compared.
uint64_t number(const void* p) {
  return reinterpret_cast<uintptr_t>(p);
}

// Three rows give five events: prepareSave, one fetchSaveRow for each row, then finishSave. The
// test checks that buffers, flags and both parameters pass unchanged from one callback to the
// next.
TEST_F(SaveEntry, CallbacksRunInOrderWithTheirArguments) {
  Save save;
  save.bitsPerPixel = 4;
  save.sourceHeight = 3;
  save.host.height = 3;
  save.host.contextColors = 16;
  ASSERT_STATUS(save.run(), statusOk);
  const std::vector<Event>& events = save.host.events;
  // Asserted, not merely expected, because events[4] is read right after.
  ASSERT_EQ(events.size(), 5u);
  const Event& prepare = events[0];
  const Event& finish = events[4];
  uint64_t source = number(save.source.data());
  uint64_t converted = number(save.host.convertedBytes.data());
  uint64_t rowBuffer = number(save.host.rowBuffer.data());
  uint64_t context = number(save.host.contextBytes.data());

  EXPECT_EQ(prepare.callback, Callback::prepare);
  EXPECT_EQ(prepare.kernelCalls, 0u) << "prepareSave runs before the file is created";
  EXPECT_EQ(prepare.source, source);
  EXPECT_EQ(prepare.bitsPerPixel, 4);
  // The request starts with 0x00420001, and the filter bit is already added when prepareSave runs.
  EXPECT_EQ(prepare.flags, 0x00420001u | saveFlagFilter);
  EXPECT_EQ(prepare.one, 1);
  EXPECT_EQ(prepare.paramA, 0xA0A1A2A3A4A5A6A7u);
  EXPECT_EQ(prepare.paramB, 0xB0B1B2B3B4B5B6B7u);
  // The places prepareSave writes its results to need only exist here; finishSave's addresses are
  // compared with them below.
  EXPECT_NE(prepare.convertedAddress, 0u);
  EXPECT_NE(prepare.rowBufferAddress, 0u);
  EXPECT_NE(prepare.contextAddress, 0u);
  // Offset 0x18 is the request's own flags field. prepareSave gets the address of a copy, so its
  // writes do not go straight into the request.
  EXPECT_NE(prepare.flagsAddress, number(save.request.data() + 0x18)) << "a local copy";

  for (int32_t r = 0; r < 3; ++r) {
    const Event& fetch = events[1 + r];
    EXPECT_EQ(fetch.callback, Callback::fetch);
    EXPECT_EQ(fetch.source, source);
    EXPECT_EQ(fetch.converted, converted);
    EXPECT_EQ(fetch.rowBuffer, rowBuffer);
    EXPECT_EQ(fetch.context, context);
    EXPECT_EQ(fetch.rowIndex, r);
    EXPECT_EQ(fetch.rowCount, 1);
    EXPECT_EQ(fetch.flags, 0x00420001u | saveFlagFilter);
    EXPECT_EQ(fetch.paramA, 0xA0A1A2A3A4A5A6A7u);
    EXPECT_EQ(fetch.paramB, 0xB0B1B2B3B4B5B6B7u);
  }

  EXPECT_EQ(finish.callback, Callback::finish);
  // Each event records how many kernel calls had been made by then. Equality with the final total
  // means that no kernel call follows finishSave.
  EXPECT_EQ(finish.kernelCalls, fake::kernel().calls.size()) << "after the file is closed";
  EXPECT_EQ(fake::kernel().calls.back().service, fake::Service::close);
  EXPECT_EQ(finish.source, source);
  // finishSave receives the very variables prepareSave was given, and the values below show they
  // still hold the host's buffers, so the host can release what it set up.
  EXPECT_EQ(finish.convertedAddress, prepare.convertedAddress);
  EXPECT_EQ(finish.flagsAddress, prepare.flagsAddress);
  EXPECT_EQ(finish.rowBufferAddress, prepare.rowBufferAddress);
  EXPECT_EQ(finish.contextAddress, prepare.contextAddress);
  EXPECT_EQ(finish.converted, converted);
  EXPECT_EQ(finish.rowBuffer, rowBuffer);
  EXPECT_EQ(finish.context, context);
}

TEST_F(SaveEntry, RowOrderOfTheSourceBitmapDecidesTheFetches) {
  struct OrderCase {
    int32_t rowOrder;
    std::vector<int32_t> fetched;
  };
  const OrderCase cases[] = {
      {rowOrderReversed, {2, 1, 0}}, {0, {0, 1, 2}}, {1, {0, 1, 2}}, {5, {0, 1, 2}}};
  for (const OrderCase& c : cases) {
    fake::reset();
    Save save;
    save.bitsPerPixel = 24;
    save.sourceHeight = 3;
    save.sourceRowOrder = c.rowOrder;
    save.host.height = 3;
    save.host.bytesPerLine = 12;
    ASSERT_STATUS(save.run(), statusOk);
    std::vector<int32_t> fetched;
    for (const Event& e : save.eventsOf(Callback::fetch))
      fetched.push_back(e.rowIndex);
    EXPECT_EQ(fetched, c.fetched) << "rowOrder " << c.rowOrder;
    // Rows land in the file in the order they were fetched.
    const std::vector<uint8_t>& file = fake::kernel().files["out.xwd"];
    ASSERT_EQ(file.size(), 101u + 3 * 12);
    for (size_t k = 0; k < 3; ++k)
      EXPECT_BYTES(std::vector<uint8_t>(file.begin() + 101 + 12 * k, file.begin() + 113 + 12 * k),
                   savehost::rowContent(c.fetched[k], 12))
          << "rowOrder " << c.rowOrder << ", file row " << k;
  }
}

// Requests refused before any callback runs.
struct RefusalCase {
  const char* name;
  // sourceBits is the depth of the bitmap handed in, bits the depth asked for in the file.
  int32_t sourceBits, formatCode, bits;
  Status status;
  bool flagSet;  // saveFlagFilter added to the request's flags
};

// The table pins the order of the checks: source depth, then format code, then the depths that
// format allows. The filter bit is set between the first and the second, so the five rows refused
// for their source depth leave the flags alone and the others do not. Rows with two wrong values,
// such as a 2-bit source with code 100, show which check wins.
const RefusalCase refusals[] = {
    {"SourceOf2Bits", 2, formatX11Dump, 8, statusBadBitsPerPixel, false},
    {"SourceOf0Bits", 0, formatX11Dump, 8, statusBadBitsPerPixel, false},
    {"SourceOf15Bits", 15, formatX10Dump, 8, statusBadBitsPerPixel, false},
    {"SourceOf64Bits", 64, formatX11Dump, 32, statusBadBitsPerPixel, false},
    {"SourceCheckedBeforeFormat", 2, 100, 8, statusBadBitsPerPixel, false},
    {"FormatCode100", 8, 100, 8, statusFormatUnsupported, true},
    {"FormatCode0", 8, 0, 8, statusFormatUnsupported, true},
    {"FormatCodeCheckedBeforeDepth", 8, 134, 2, statusFormatUnsupported, true},
    {"Version6At16Bits", 24, formatX10Dump, 16, statusBadBitsPerPixel, true},
    {"Version6At24Bits", 24, formatX10DumpAlt, 24, statusBadBitsPerPixel, true},
    {"Version6At32Bits", 32, formatX10Dump, 32, statusBadBitsPerPixel, true},
    {"Version6At2Bits", 8, formatX10Dump, 2, statusBadBitsPerPixel, true},
    {"Version7At2Bits", 8, formatX11Dump, 2, statusBadBitsPerPixel, true},
    {"Version7At0Bits", 8, formatX11Dump, 0, statusBadBitsPerPixel, true},
    {"Version7At12Bits", 8, formatX11Dump, 12, statusBadBitsPerPixel, true},
};

using SaveRefusal = fake::CleanBooksCaseTest<RefusalCase>;

TEST_P(SaveRefusal, NoCallbackNoFile) {
  const RefusalCase& c = GetParam();
  Save save;
  save.sourceBitsPerPixel = c.sourceBits;
  save.formatCode = c.formatCode;
  save.bitsPerPixel = c.bits;
  EXPECT_STATUS(save.run(), c.status);
  // No events means no finishSave either: a host refused this early gets no callback in which to
  // clean up.
  EXPECT_TRUE(save.host.events.empty());
  EXPECT_TRUE(fake::kernel().calls.empty());
  // The request can change even though the save is refused, because the filter bit is written back
  // before the format code is looked at.
  EXPECT_EQ(save.requestFlags(), c.flagSet ? 0x00420001u | saveFlagFilter : 0x00420001u);
}

INSTANTIATE_TEST_SUITE_P(Requests, SaveRefusal, testing::ValuesIn(refusals),
                         testsupport::CaseName());

// Tries every accepted file depth with each of six source depths, 72 saves in all, to show that
// the source depth does not restrict the file depth.
TEST_F(SaveEntry, FormatCodesChooseTheVersionAndItsDepths) {
  struct Accepted {
    int32_t formatCode;
    std::vector<int32_t> depths;
    uint32_t fileVersion;
  };
  const Accepted accepted[] = {{formatX10DumpAlt, {1, 4, 8}, 6},
                               {formatX10Dump, {1, 4, 8}, 6},
                               {formatX11Dump, {1, 4, 8, 16, 24, 32}, 7}};
  for (const Accepted& a : accepted) {
    for (int32_t bits : a.depths) {
      for (int32_t sourceBits : {1, 4, 8, 16, 24, 32}) {
        fake::reset();
        Save save;
        save.formatCode = a.formatCode;
        save.bitsPerPixel = bits;
        save.sourceBitsPerPixel = sourceBits;
        save.host.bytesPerLine = 16;
        ASSERT_STATUS(save.run(), statusOk)
            << a.formatCode << " at " << bits << " from " << sourceBits;
        ASSERT_EQ(save.eventsOf(Callback::prepare).size(), 1u);
        // prepareSave is told the depth of the file, not that of the source.
        EXPECT_EQ(save.eventsOf(Callback::prepare)[0].bitsPerPixel, bits);
        const std::vector<uint8_t>& file = fake::kernel().files["out.xwd"];
        // The version is the number stored at byte 4 of the header.
        EXPECT_EQ(savehost::bigAt(file, 4, 4), a.fileVersion) << a.formatCode;
        EXPECT_EQ(fake::leftovers(), "");
      }
    }
  }
}

// Results below 1 from prepareSave count as failure, 0 included, and are returned as they are.
// finishSave still runs once, so the host can release whatever it had set up before failing.
TEST_F(SaveEntry, PrepareFailureEndsTheSaveWithOneFinish) {
  for (Status result : {Status{0}, Status{statusNoMemory}, Status{-100}}) {
    fake::reset();
    Save save;
    save.host.prepareResult = result;
    save.host.prepareSetsFlags = true;
    // The two callbacks leave different flags, so the checks can tell whose value arrives:
    // 0x00010000 reaches finishSave and the request, 0x0BAD0000 does not reach the request.
    save.host.prepareFlags = 0x00010000;
    save.host.finishSetsFlags = true;
    save.host.finishFlags = 0x0BAD0000;
    EXPECT_STATUS(save.run(), result);
    ASSERT_EQ(save.host.events.size(), 2u) << testsupport::statusText(result);
    EXPECT_EQ(save.host.events[1].callback, Callback::finish);
    EXPECT_EQ(save.host.events[1].flags, 0x00010000u) << "as prepareSave left it";
    // What prepareSave left is stored back; what finishSave leaves is not.
    EXPECT_EQ(save.requestFlags(), 0x00010000u);
    EXPECT_TRUE(fake::callsOf(fake::Service::open).empty()) << "no file";
    EXPECT_EQ(fake::kernel().files.count("out.xwd"), 0u);
  }
}

// A result of 2 lets the save go on and is not passed on, as the caller gets statusOk. From
// fetchSaveRow the same 2 would end the rows early.
TEST_F(SaveEntry, PrepareResultsAboveOneCountAsSuccess) {
  Save save;
  save.host.prepareResult = 2;
  EXPECT_STATUS(save.run(), statusOk);
  EXPECT_EQ(save.eventsOf(Callback::fetch).size(), 2u);
  EXPECT_EQ(save.eventsOf(Callback::finish).size(), 1u);
}

TEST_F(SaveEntry, SuccessRefreshesTheFlagsFromTheRequest) {
  // prepareSave drops the filter bit; the row loop sets it again in the
  // request, and the host sets one of its own there while rows are fetched.
  Save save;
  save.host.prepareSetsFlags = true;
  save.host.prepareFlags = 0x00020000;
  // The host sets this bit in the request itself, not in the flags it is passed, so it shows up
  // only if the save reads the request again.
  save.host.fetchSetsRequestBits = 0x00000100;
  save.host.finishSetsFlags = true;
  save.host.finishFlags = 0x00C00000;
  ASSERT_STATUS(save.run(), statusOk);
  std::vector<Event> fetches = save.eventsOf(Callback::fetch);
  ASSERT_EQ(fetches.size(), 2u);
  // The first fetch comes before the host has touched the request, so it sees prepareSave's value
  // and the filter bit alone.
  EXPECT_EQ(fetches[0].flags, 0x00020000u | saveFlagFilter);
  EXPECT_EQ(fetches[1].flags, 0x00020000u | saveFlagFilter | 0x100) << "the request as it is now";
  std::vector<Event> finishes = save.eventsOf(Callback::finish);
  ASSERT_EQ(finishes.size(), 1u);
  EXPECT_EQ(finishes[0].flags, 0x00020000u | saveFlagFilter | 0x100);
  // After a successful save finishSave's flags replace the whole field, including the filter bit
  // and the host's 0x100.
  EXPECT_EQ(save.requestFlags(), 0x00C00000u) << "what finishSave left";
}

// The counterpart of the success case: when a row fails, finishSave gets the flags as prepareSave
// left them, and its own changes are not stored in the request.
TEST_F(SaveEntry, WriterFailureGivesFinishThePreparedFlags) {
  Save save;
  save.host.prepareSetsFlags = true;
  save.host.prepareFlags = 0x00020000;
  // The second row fails, so the row loop has already put the filter bit in the request by then.
  save.host.fetchResults[1] = statusWriteFailed;
  save.host.finishSetsFlags = true;
  save.host.finishFlags = 0x00C00000;
  EXPECT_STATUS(save.run(), statusWriteFailed);
  std::vector<Event> finishes = save.eventsOf(Callback::finish);
  ASSERT_EQ(finishes.size(), 1u);
  EXPECT_EQ(finishes[0].flags, 0x00020000u) << "not refreshed from the request";
  EXPECT_EQ(finishes[0].kernelCalls, fake::kernel().calls.size()) << "after the file is closed";
  // The request keeps what the row loop left in it.
  EXPECT_EQ(save.requestFlags(), 0x00020000u | saveFlagFilter);
}

TEST_F(SaveEntry, FetchResultsStopOrFailTheRows) {
  struct FetchCase {
    const char* what;
    int32_t row;
    Status result, status;
    size_t rowsWritten;
  };
  const FetchCase cases[] = {
      {"2 at the third row stops after two", 2, 2, statusOk, 2},
      {"a large result stops at once", 0, 0x7FFFFFFF, statusOk, 0},
      {"0 fails", 0, 0, 0, 0},
      {"a negative status fails", 0, -3, -3, 0},
      {"a failure after rows keeps them", 3, statusReadFailed, statusReadFailed, 3},
  };
  for (const FetchCase& c : cases) {
    for (int32_t formatCode : {formatX11Dump, formatX10Dump}) {
      fake::reset();
      Save save;
      save.formatCode = formatCode;
      save.bitsPerPixel = 1;
      save.sourceHeight = 5;
      save.host.height = 5;
      save.host.contextColors = 2;
      save.host.fetchResults[c.row] = c.result;
      EXPECT_STATUS(save.run(), c.status) << c.what;
      EXPECT_EQ(save.eventsOf(Callback::fetch).size(), size_t(c.row) + 1) << c.what;
      EXPECT_EQ(save.eventsOf(Callback::finish).size(), 1u) << c.what;
      uint32_t dataOffset = formatCode == formatX11Dump ? 125 : 56;
      EXPECT_EQ(fake::kernel().files["out.xwd"].size(), dataOffset + 4 * c.rowsWritten) << c.what;
      EXPECT_EQ(fake::callsOf(fake::Service::close).size(), 1u) << c.what;
      EXPECT_EQ(fake::leftovers(), "") << c.what;
    }
  }
}

TEST_F(SaveEntry, HeightZeroWritesHeaderAndColormapOnly) {
  for (int32_t formatCode : {formatX11Dump, formatX10Dump}) {
    fake::reset();
    Save save;
    save.formatCode = formatCode;
    save.sourceHeight = 0;
    save.host.height = 0;
    EXPECT_STATUS(save.run(), statusOk);
    EXPECT_TRUE(save.eventsOf(Callback::fetch).empty());
    EXPECT_EQ(fake::kernel().files["out.xwd"].size(),
              formatCode == formatX11Dump ? 101u + 12 * 256 : 2088u);
    EXPECT_EQ(fake::leftovers(), "");
  }
}

}  // namespace
