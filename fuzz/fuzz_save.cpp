// fltSave with the request, the source bitmap, the converted bitmap and every
// callback result drawn from the input. Checks the order of the callbacks,
// the arguments the host is given, the status, the file's length and that
// nothing is left open or held.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fuzz_kernel.h"
#include "input_bytes.h"
#include "xwdfilter/xwdfilter.h"

namespace {

const char* const outputName = "output.xwd";

// Plays the host for one save. The source, converted bitmap and context are plain bytes with a few
// fields filled in by offset; the callbacks compare their addresses to see that the module passes
// them on unchanged.
struct SaveHost {
  fuzzinput::Bytes* in = nullptr;
  alignas(8) unsigned char source[0x60] = {};
  alignas(8) unsigned char converted[0x60] = {};
  alignas(8) unsigned char context[sizeof(ConversionContext)] = {};
  std::vector<uint8_t> rowBuffer;
  Status prepareResult = 1;
  int32_t height = 0;
  bool reversed = false;
  uint64_t paramA = 0, paramB = 0;
  int prepareCalls = 0, finishCalls = 0;
  int32_t fetchCalls = 0, fetchedRows = 0;
  bool stopped = false;  // a fetch returned something other than 1
  Status fetchFailure = 1;
};

SaveHost* host = nullptr;  // the callbacks have no user pointer of their own

// Copies the bytes because the record is a raw buffer and not an object of the bitmap type.
void set32(void* record, size_t offset, int32_t value) {
  std::memcpy(static_cast<unsigned char*>(record) + offset, &value, 4);
}

Status prepare(HostBitmap* source, HostBitmap** convertedBitmap, int32_t, uint32_t* flags,
               uint8_t** rowBuffer, int32_t one, uint64_t convertParamA, uint64_t convertParamB,
               ConversionContext** conversionContext) {
  // The counter is raised as it is tested: the first call sees 0 and passes, a second sees 1 and
  // aborts.
  if (host->prepareCalls++ || host->finishCalls)
    fuzzkernel::fail("prepareSave called twice");
  if (source != reinterpret_cast<HostBitmap*>(host->source) || one != 1 ||
      convertParamA != host->paramA || convertParamB != host->paramB)
    fuzzkernel::fail("prepareSave arguments");
  // The request's flags come from the input and may lack this bit, so the module has to add it
  // itself.
  if (!(*flags & saveFlagFilter))
    fuzzkernel::fail("prepareSave without the filter flag");
  if (*convertedBitmap || *rowBuffer || *conversionContext)
    fuzzkernel::fail("prepareSave outputs not cleared");
  *flags ^= host->in->u8() & 1 ? 0 : host->in->u32();
  *convertedBitmap = reinterpret_cast<HostBitmap*>(host->converted);
  *rowBuffer = host->rowBuffer.data();
  *conversionContext = reinterpret_cast<ConversionContext*>(host->context);
  // The outputs are filled in even when this result is a failure. finishSave is still due then,
  // and it checks that they come back the same.
  return host->prepareResult;
}

Status fetch(HostBitmap* source, HostBitmap* convertedBitmap, uint8_t* rowBuffer, int32_t rowIndex,
             int32_t rowCount, uint32_t flags, uint64_t convertParamA, uint64_t convertParamB,
             ConversionContext* conversionContext) {
  if (!host->prepareCalls || host->finishCalls)
    fuzzkernel::fail("fetchSaveRow out of order");
  if (source != reinterpret_cast<HostBitmap*>(host->source) ||
      convertedBitmap != reinterpret_cast<HostBitmap*>(host->converted) ||
      rowBuffer != host->rowBuffer.data() ||
      conversionContext != reinterpret_cast<ConversionContext*>(host->context) ||
      convertParamA != host->paramA || convertParamB != host->paramB || rowCount != 1)
    fuzzkernel::fail("fetchSaveRow arguments");
  // prepare may have flipped this bit in the flags, so the module has to set it again before it
  // asks for rows.
  if (!(flags & saveFlagFilter))
    fuzzkernel::fail("fetchSaveRow without the filter flag");
  if (host->stopped)
    fuzzkernel::fail("fetchSaveRow after the host stopped");
  // Reversed order counts down from the last row: with height 7 the first call must ask for row 6
  // and the seventh for row 0.
  int32_t want = host->reversed ? host->height - 1 - host->fetchCalls : host->fetchCalls;
  // With a height of 0 or -1 no index can pass, so a single fetch aborts.
  if (rowIndex != want || rowIndex < 0 || rowIndex >= host->height)
    fuzzkernel::fail("fetchSaveRow row index");
  ++host->fetchCalls;
  // Each byte is row * 37 plus its offset, modulo 256, so neighbouring rows differ: row 2 at
  // offset 200 holds 74 + 200 - 256 = 18.
  for (uint8_t& byte : host->rowBuffer)
    byte = uint8_t(uint32_t(rowIndex) * 37 + uint32_t(&byte - rowBuffer));
  // Once the input runs out the host has no more rows to give.
  Status result = 2;
  if (!host->in->empty()) {
    static const int32_t results[] = {0, -3, 2, statusWriteFailed};
    // A byte below 0xE0, 224 of the 256 values, delivers the row. Otherwise a further draw picks
    // how the host stops. The 2 in the list ends the rows without being a failure, because the
    // final checks treat only results below 1 as one.
    result = host->in->u8() < 0xE0 ? 1 : host->in->pick(results);
  }
  if (result == 1) {
    ++host->fetchedRows;
  } else {
    host->stopped = true;
    host->fetchFailure = result;
  }
  return result;
}

Status finish(HostBitmap* source, HostBitmap** convertedBitmap, uint32_t*, uint8_t** rowBuffer,
              ConversionContext** conversionContext) {
  // Aborts on a second call and on a call without a prepareSave before it.
  if (host->finishCalls++ || !host->prepareCalls)
    fuzzkernel::fail("finishSave out of order");
  if (source != reinterpret_cast<HostBitmap*>(host->source) ||
      *convertedBitmap != reinterpret_cast<HostBitmap*>(host->converted) ||
      *rowBuffer != host->rowBuffer.data() ||
      *conversionContext != reinterpret_cast<ConversionContext*>(host->context))
    fuzzkernel::fail("finishSave arguments");
  return 1;
}

uint64_t dataOffsetFor(int32_t formatCode, int32_t bits) {
  if (formatCode == formatX11Dump)
    return 101 + (bits <= 8 ? uint64_t{12} << bits : 0);
  return 40 + (uint64_t{8} << bits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkernel::reset();
  // The draws below share this one stream, so adding, removing or moving one changes what the rest
  // of a stored input means.
  fuzzinput::Bytes in{data, size};
  SaveHost save;
  save.in = &in;
  host = &save;

  static const int32_t formats[] = {formatX11Dump, formatX10Dump, formatX10DumpAlt};
  static const int32_t depths[] = {1, 4, 8, 16, 24, 32};
  static const int32_t heights[] = {0, 1, 2, 3, 7, -1};
  // Four of the six entries are 1 or more, so most picks go on to the rows.
  static const int32_t prepareResults[] = {1, 1, 1, 2, 0, -3};
  int32_t formatCode = in.pick(formats);
  int32_t bitsPerPixel = in.pick(depths);
  int32_t sourceDepth = in.pick(depths);
  uint32_t flags = in.u8() & 1 ? in.u32() : 0;
  save.height = in.pick(heights);
  int32_t rowOrder = in.u8() & 1 ? rowOrderReversed : int32_t(in.u8());
  // Taken from the final value, because the plain byte drawn above may also happen to equal
  // rowOrderReversed.
  save.reversed = rowOrder == rowOrderReversed;
  set32(save.source, offsetof(HostBitmap, width), in.i32());
  set32(save.source, offsetof(HostBitmap, height), save.height);
  // The source's depth is drawn apart from the depth in the request, so the two often differ.
  set32(save.source, offsetof(HostBitmap, bitsPerPixel), sourceDepth);
  set32(save.source, offsetof(HostBitmap, rowOrder), rowOrder);
  // The converted bitmap: its width and height go into the header as they are;
  // the row buffer really has bytesPerLine bytes.
  set32(save.converted, offsetof(HostBitmap, width), in.u8() & 1 ? in.i32() : in.u8());
  // May disagree with the source's height. The fetch checks go by the source's, so the module must
  // not count rows from this one.
  set32(save.converted, offsetof(HostBitmap, height), in.u8() & 1 ? in.i32() : save.height);
  // Stays within 0 to 4095, and 0 is a valid case with an empty row buffer.
  int32_t bytesPerLine = in.u8() & 1 ? int32_t(in.u32() & 0x0FFF) : in.u8();
  set32(save.converted, offsetof(HostBitmap, bytesPerLine), bytesPerLine);
  save.rowBuffer.assign(size_t(bytesPerLine), 0);
  // The first 16 colours from the input, the rest a pattern.
  for (size_t k = 8; k < sizeof save.context; ++k)
    save.context[k] = k < 8 + 64 ? in.u8() : uint8_t(k * 7);
  save.prepareResult = in.pick(prepareResults);
  uint8_t fault = in.u8();
  // Sixteen of the 256 values cut a write short, one of the first eight: a fault of 10 hits write
  // 1 + 10 % 8 = 3. The value 0xFF makes the open fail instead, and the others inject nothing.
  if (fault < 16) {
    fuzzkernel::faults().shortWriteAt = 1 + fault % 8;
    fuzzkernel::faults().shortWriteKeep = in.u8();
  }
  fuzzkernel::faults().failOpen = fault == 0xFF;
  // The input fills the upper half, so a module that passed on only 32 bits would fail the
  // comparison in the callbacks.
  save.paramA = uint64_t(in.u32()) << 32 | 0x41;
  save.paramB = 0x42;

  unsigned char request[0x3C0];
  // Fields that are not set below stay 0xEE, so the save cannot count on zeros there.
  std::memset(request, 0xEE, sizeof request);
  const char* name = outputName;
  auto* source = reinterpret_cast<HostBitmap*>(save.source);
  PrepareSave prepareSave = &prepare;
  FetchSaveRow fetchSaveRow = &fetch;
  FinishSave finishSave = &finish;
  XWD_SET_FIELD(request, SaveRequest, fileName, &name);
  XWD_SET_FIELD(request, SaveRequest, bitmap, &source);
  XWD_SET_FIELD(request, SaveRequest, bitsPerPixel, &bitsPerPixel);
  XWD_SET_FIELD(request, SaveRequest, formatCode, &formatCode);
  XWD_SET_FIELD(request, SaveRequest, flags, &flags);
  XWD_SET_FIELD(request, SaveRequest, convertParamA, &save.paramA);
  XWD_SET_FIELD(request, SaveRequest, convertParamB, &save.paramB);
  XWD_SET_FIELD(request, SaveRequest, prepareSave, &prepareSave);
  XWD_SET_FIELD(request, SaveRequest, finishSave, &finishSave);
  XWD_SET_FIELD(request, SaveRequest, fetchSaveRow, &fetchSaveRow);
  Status status = fltSave(reinterpret_cast<SaveRequest*>(request));

  fuzzkernel::checkBooks("fltSave");
  // Both counts are 0 if the save was refused early, and both are 1 otherwise, a failed
  // prepareSave included.
  if (save.finishCalls != save.prepareCalls)
    fuzzkernel::fail("finishSave not paired");
  // The branches follow the order of events in a save, so the earliest failure decides which
  // status is expected. Without a prepareSave call, only the depth or the format can be the
  // reason.
  if (!save.prepareCalls) {
    if (status != statusBadBitsPerPixel && status != statusFormatUnsupported)
      fuzzkernel::fail("fltSave refused without a reason");
  } else if (save.prepareResult < 1) {
    if (status != save.prepareResult)
      fuzzkernel::fail("prepareSave's failure lost");
  } else if (save.stopped && save.fetchFailure < 1) {
    // The host's own status must come through unchanged and not be replaced by a general one.
    if (status != save.fetchFailure)
      fuzzkernel::fail("fetchSaveRow's failure lost");
  } else if (status == statusBadFormat) {
    // A negative height has no row order to follow: refused before the file.
    if (save.height >= 0 || fuzzkernel::counters().opens)
      fuzzkernel::fail("fltSave refused a bitmap");
  } else if (status != statusOk && status != statusWriteFailed && status != statusCreateFailed) {
    std::fprintf(stderr, "status %d\n", status);
    fuzzkernel::fail("fltSave status");
  }
  // Points into the kernel's store, so it has to be used before the reset below.
  const std::vector<uint8_t>* out = fuzzkernel::file(outputName);
  // A short write must have failed the save, so success means every byte is there.
  if (status == statusOk) {
    // Counts only rows whose fetch returned 1, so a stop with 2 may still succeed with a shorter
    // file. X11 at 8 bits with 3 rows of 40 bytes needs 3172 + 120 = 3292.
    uint64_t want = dataOffsetFor(formatCode, bitsPerPixel) +
                    uint64_t(save.fetchedRows) * uint64_t(bytesPerLine);
    if (!out || out->size() != want)
      fuzzkernel::fail("saved file length");
    // A height of 0 or less expects no rows. A stopped save is exempt, since the host ended it
    // early.
    if (!save.stopped && save.fetchedRows != (save.height > 0 ? save.height : 0))
      fuzzkernel::fail("rows missing from a successful save");
  }
  // The pointer leads to a local variable of this call and must not outlive it.
  host = nullptr;
  fuzzkernel::reset();
  return 0;
}
