/*
 * Saves a bitmap without converting it, through three callbacks run in the order prepare, fetch
 * for each row, finish. Prepare checks that the source already has the wanted depth and makes the
 * row buffer, fetch copies one source row into a buffer of that size, and finish gives the memory
 * back. The source stays the caller's: it is passed along as the converted bitmap but not freed
 * here.
 */
#include <cstdlib>
#include <cstring>

#include "host_bitmap_store.h"

// One block per save: the conversion context with the source's colour table,
// then the row buffer. finishSave releases it through the context.
using xwdhost::BitmapStore;

extern "C" Status xwdHostPrepareSaveAsIs(HostBitmap* source, HostBitmap** convertedBitmap,
                                         int32_t bitsPerPixel, uint32_t* /*flags*/,
                                         uint8_t** rowBuffer, int32_t /*one*/,
                                         uint64_t /*convertParamA*/, uint64_t /*convertParamB*/,
                                         ConversionContext** conversionContext) {
  // The three out-pointers are checked before one is written and cleared before anything else can
  // fail, so finish may also run after a prepare that failed later on.
  if (convertedBitmap == nullptr || rowBuffer == nullptr || conversionContext == nullptr) {
    return statusNullArgument;
  }
  *convertedBitmap = nullptr;
  *rowBuffer = nullptr;
  *conversionContext = nullptr;
  BitmapStore* store = xwdhost::bitmapStore(source);
  if (store == nullptr)
    return statusNullArgument;
  int32_t sourceBits;
  XWD_GET_FIELD(&sourceBits, source, HostBitmap, bitsPerPixel);
  if (sourceBits != bitsPerPixel)
    return statusBadBitsPerPixel;

  size_t rowBytes = static_cast<size_t>(uint32_t(store->bytesPerLine));
  // calloc leaves the colours past colorCount zero. The extra byte gives rowBuffer a byte to point
  // at even when bytesPerLine is 0.
  auto* block = static_cast<uint8_t*>(std::calloc(1, sizeof(ConversionContext) + rowBytes + 1));
  if (block == nullptr)
    return statusNoMemory;
  auto* context = reinterpret_cast<ConversionContext*>(block);
  const XwdHostPaletteCopy& palette = store->palette;
  if (palette.hasPalette && palette.colorCount > 0) {
    std::memcpy(context->colors, palette.colors,
                sizeof(ColorQuad) * static_cast<size_t>(palette.colorCount));
  }
  *convertedBitmap = source;
  *rowBuffer = block + sizeof(ConversionContext);
  *conversionContext = context;
  return statusOk;
}

extern "C" Status xwdHostFetchRowAsIs(HostBitmap* source, HostBitmap* /*convertedBitmap*/,
                                      uint8_t* rowBuffer, int32_t rowIndex, int32_t rowCount,
                                      uint32_t /*flags*/, uint64_t /*convertParamA*/,
                                      uint64_t /*convertParamB*/,
                                      ConversionContext* /*conversionContext*/) {
  const BitmapStore* store = xwdhost::bitmapStore(source);
  if (store == nullptr || rowBuffer == nullptr)
    return statusNullArgument;
  // The buffer holds one row.
  if (rowCount != 1 || rowIndex < 0 || rowIndex >= store->height)
    return statusBadFormat;
  size_t line = static_cast<size_t>(uint32_t(store->bytesPerLine));
  // The offset is worked out in 64 bits: row 70000 of 40000-byte rows starts at 2800000000, more
  // than an int32_t holds.
  std::memcpy(rowBuffer, store->pixels + uint64_t(uint32_t(rowIndex)) * line, line);
  return statusOk;
}

extern "C" Status xwdHostFinishSaveAsIs(HostBitmap* /*source*/, HostBitmap** convertedBitmap,
                                        uint32_t* /*flags*/, uint8_t** rowBuffer,
                                        ConversionContext** conversionContext) {
  if (conversionContext != nullptr) {
    // This frees the row buffer too, which lies in the same block, so rowBuffer below is only set
    // to null.
    std::free(*conversionContext);
    *conversionContext = nullptr;
  }
  if (convertedBitmap != nullptr)
    *convertedBitmap = nullptr;
  if (rowBuffer != nullptr)
    *rowBuffer = nullptr;
  return statusOk;
}
