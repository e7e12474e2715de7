/*
 * Plays the host's side of a save: it builds the request and source bitmap as raw bytes, calls the
 * module's save entry and answers its callbacks from a script. Save::run plants the address of its
 * Host in the first 8 bytes of the source bitmap, and each callback reads it back from there, so
 * no global state is needed. Prepare builds the blocks that the filter later hands to fetch and
 * finish, and they stay in the Host so that their addresses hold for the whole save. Each callback
 * logs its arguments before it changes anything, so events show what the filter passed in.
 */
#include "save_scripted_host.h"

#include <cstring>

#include "fake_kernel.h"
#include "module_under_test.h"

namespace savehost {

namespace {

// Copying bytes allows fields at unaligned offsets, such as the 8-byte value at 0x1C of the
// request. The offset is not checked, so the block must already be large enough.
template <typename T>
void put(std::vector<uint8_t>& bytes, size_t offset, T value) {
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}

uint64_t number(const void* p) {
  return reinterpret_cast<uintptr_t>(p);
}

Host* hostOf(const HostBitmap* source) {
  Host* host = nullptr;
  std::memcpy(&host, source, sizeof host);
  return host;
}

// The length of the kernel log at this moment places the callback among the kernel calls, so a
// test can tell whether it came before or after a given one.
Event begin(Callback callback, HostBitmap* source) {
  Event event{callback};
  event.kernelCalls = fake::kernel().calls.size();
  event.source = number(source);
  return event;
}

// The host record bytes that the filter has no business with are 0xEE.
std::vector<uint8_t> bitmapBytes(int32_t width, int32_t height, int32_t bitsPerPixel,
                                 int32_t bytesPerLine, int32_t rowOrder) {
  std::vector<uint8_t> bytes(0x48, 0xEE);
  put(bytes, 0x14, width);
  put(bytes, 0x18, height);
  put(bytes, 0x1C, bitsPerPixel);
  put(bytes, 0x20, bytesPerLine);
  put(bytes, 0x40, rowOrder);
  return bytes;
}

// An output whose deliver flag is off is left untouched, so the filter sees whatever it had put
// there itself. The blocks are built in either case.
Status prepare(HostBitmap* source, HostBitmap** convertedBitmap, int32_t bitsPerPixel,
               uint32_t* flags, uint8_t** rowBuffer, int32_t one, uint64_t paramA, uint64_t paramB,
               ConversionContext** conversionContext) {
  Host* host = hostOf(source);
  Event event = begin(Callback::prepare, source);
  event.convertedAddress = number(convertedBitmap);
  event.flagsAddress = number(flags);
  event.rowBufferAddress = number(rowBuffer);
  event.contextAddress = number(conversionContext);
  event.flags = *flags;
  event.bitsPerPixel = bitsPerPixel;
  event.one = one;
  event.paramA = paramA;
  event.paramB = paramB;
  host->events.push_back(event);

  host->convertedBytes =
      bitmapBytes(host->width, host->height, bitsPerPixel, host->bytesPerLine, host->rowOrder);
  // Blocks sized exactly, so that a read past them shows under AddressSanitizer.
  host->contextBytes.assign(8 + 4 * host->contextColors, 0xEE);
  // Scripted colours come first and contextQuad fills the remainder. With one scripted colour and
  // contextColors 16, entries 1 to 15 are generated.
  for (uint32_t i = 0; i < host->contextColors; ++i)
    put(host->contextBytes, 8 + 4 * i, i < host->colors.size() ? host->colors[i] : contextQuad(i));
  // An empty row still gets a one-byte buffer, because data() of an empty vector may be null and
  // would look like a buffer that was not delivered.
  uint32_t bufferBytes = host->rowBufferBytes ? host->rowBufferBytes : uint32_t(host->bytesPerLine);
  host->rowBuffer.assign(bufferBytes ? bufferBytes : 1, 0xEE);
  if (host->deliverConverted)
    *convertedBitmap = reinterpret_cast<HostBitmap*>(host->convertedBytes.data());
  if (host->deliverContext)
    *conversionContext = reinterpret_cast<ConversionContext*>(host->contextBytes.data());
  if (host->deliverRowBuffer)
    *rowBuffer = host->rowBuffer.data();
  if (host->prepareSetsFlags)
    *flags = host->prepareFlags;
  return host->prepareResult;
}

Status fetch(HostBitmap* source, HostBitmap* convertedBitmap, uint8_t* rowBuffer, int32_t rowIndex,
             int32_t rowCount, uint32_t flags, uint64_t paramA, uint64_t paramB,
             ConversionContext* conversionContext) {
  Host* host = hostOf(source);
  Event event = begin(Callback::fetch, source);
  event.converted = number(convertedBitmap);
  event.rowBuffer = number(rowBuffer);
  event.context = number(conversionContext);
  event.rowIndex = rowIndex;
  event.rowCount = rowCount;
  event.flags = flags;
  event.paramA = paramA;
  event.paramB = paramB;
  host->events.push_back(event);
  // This alters the flags word inside the request, not the flags argument of this call, so a test
  // can tell which of the two the filter uses afterwards.
  if (host->request && host->fetchSetsRequestBits) {
    uint32_t requestFlags = 0;
    std::memcpy(&requestFlags, host->request + 0x18, 4);
    requestFlags |= host->fetchSetsRequestBits;
    std::memcpy(host->request + 0x18, &requestFlags, 4);
  }
  // A scripted status returns before the buffer is filled, even if it is a success, so the buffer
  // keeps its earlier content.
  auto scripted = host->fetchResults.find(rowIndex);
  if (scripted != host->fetchResults.end())
    return scripted->second;
  std::vector<uint8_t> row = rowContent(rowIndex, uint32_t(host->bytesPerLine));
  // A save of empty rows may come without a row buffer, and memcpy must not be given a null
  // pointer even for zero bytes.
  if (!row.empty())
    std::memcpy(rowBuffer, row.data(), row.size());
  return statusOk;
}

// The values are read through the passed addresses without a check, so the filter has to pass
// valid addresses even when prepare delivered nothing.
Status finish(HostBitmap* source, HostBitmap** convertedBitmap, uint32_t* flags,
              uint8_t** rowBuffer, ConversionContext** conversionContext) {
  Host* host = hostOf(source);
  Event event = begin(Callback::finish, source);
  event.convertedAddress = number(convertedBitmap);
  event.flagsAddress = number(flags);
  event.rowBufferAddress = number(rowBuffer);
  event.contextAddress = number(conversionContext);
  event.converted = number(*convertedBitmap);
  event.rowBuffer = number(*rowBuffer);
  event.context = number(*conversionContext);
  event.flags = *flags;
  host->events.push_back(event);
  if (host->finishSetsFlags)
    *flags = host->finishFlags;
  return 0x7EADBEEF;  // ignored by the filter
}

}  // namespace

// Values wrap at 256: byte 2 of row 1 is 64 + 16 + 14 = 94. The pattern repeats every 16 rows, so
// rows 0 and 16 cannot be told apart.
std::vector<uint8_t> rowContent(int32_t rowIndex, uint32_t length) {
  std::vector<uint8_t> row(length);
  for (uint32_t i = 0; i < length; ++i)
    row[i] = uint8_t(0x40 + 16 * rowIndex + i * 7);
  return row;
}

// The multipliers are odd, so no component repeats within 256 entries and a misplaced entry shows.
// Entry 0 is blue 1, green 2, red 3.
ColorQuad contextQuad(uint32_t index) {
  return ColorQuad{uint8_t(index * 3 + 1), uint8_t(index * 5 + 2), uint8_t(index * 7 + 3), 0xAB};
}

uint32_t loadU32(const std::vector<uint8_t>& bytes, size_t offset) {
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// at() throws on a read past the end, unlike loadU32, which does not check. The bytes 00 00 00 28
// give 40.
uint64_t bigAt(const std::vector<uint8_t>& bytes, size_t offset, uint32_t width) {
  uint64_t value = 0;
  for (uint32_t i = 0; i < width; ++i)
    value = value << 8 | bytes.at(offset + i);
  return value;
}

uint64_t littleAt(const std::vector<uint8_t>& bytes, size_t offset, uint32_t width) {
  uint64_t value = 0;
  for (uint32_t i = width; i-- > 0;)
    value = value << 8 | bytes.at(offset + i);
  return value;
}

// Rebuilds the source bitmap and request from the fields and clears the events, so one Save can
// run repeatedly. The request keeps pointers into fileName and source, so neither may change
// during the call.
Status Save::run() {
  host.events.clear();
  source = bitmapBytes(sourceWidth, sourceHeight, sourceBitsPerPixel, 0, sourceRowOrder);
  Host* self = &host;
  std::memcpy(source.data(), &self, sizeof self);

  request.assign(0x3C8, 0xEE);
  put(request, 0x00, fileName.c_str());
  put(request, 0x08, source.data());
  put(request, 0x10, bitsPerPixel);
  put(request, 0x14, formatCode);
  put(request, 0x18, flags);
  put(request, 0x1C, paramA);
  put(request, 0x24, paramB);
  put(request, 0x3A8, &prepare);
  put(request, 0x3B0, &finish);
  put(request, 0x3B8, &fetch);
  // Fetch needs this to reach the flags word. Bits it sets there stay visible through
  // requestFlags() after the run.
  host.request = request.data();
  return testmodule::module().save(reinterpret_cast<SaveRequest*>(request.data()));
}

std::vector<Event> Save::eventsOf(Callback callback) const {
  std::vector<Event> found;
  for (const Event& event : host.events)
    if (event.callback == callback)
      found.push_back(event);
  return found;
}

}  // namespace savehost
