/*
 * Makes bitmaps in host memory, fills them with rows and palettes, and frees them.
 * xwdHostBitmapCreate allocates a store and hands out the address of the record at its start; the
 * other calls turn that address back into the store through bitmapStore, which checks the magic
 * number. Rows are bounded by the store's own geometry, not the record's fields. Pixels start out
 * zeroed, and the threads that touch large bitmaps in advance end before creation returns.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "host_bitmap_store.h"

namespace xwdhost {

namespace {

// A large bitmap is filled row by row at memory speed, but its fresh pages
// fault in one at a time on the loading thread, and on a virtual machine each
// first touch costs more than the copy. Backing it with huge pages where the
// system offers them, and touching its pages from several threads up front,
// takes that cost off the load. Small bitmaps are left to fault lazily.
constexpr uint64_t prefaultThreshold = uint64_t{4} << 20;

// The volatile writes cannot be dropped as useless, and one per page is enough to fault it in.
// They put zeros over zeros only while the buffer is fresh, so this must run before any row is
// stored.
void touchPages(uint8_t* begin, uint8_t* end, size_t page) {
  for (volatile uint8_t* p = begin; p < end; p += page)
    *p = 0;
}

void prefault(uint8_t* pixels, uint64_t bytes) {
  const uint64_t huge = uint64_t{2} << 20;
  // Rounds the start up and the end down to 2 MiB, so the advice covers whole huge pages inside
  // the buffer: 4 MiB starting 16 bytes past such a boundary gets just one. It precedes the
  // touching so that the first faults can already use huge pages.
  const uintptr_t start = (reinterpret_cast<uintptr_t>(pixels) + huge - 1) & ~(huge - 1);
  const uintptr_t stop = (reinterpret_cast<uintptr_t>(pixels) + bytes) & ~(huge - 1);
  if (stop > start)
    madvise(reinterpret_cast<void*>(start), stop - start, MADV_HUGEPAGE);
  const long pageSize = sysconf(_SC_PAGESIZE);
  const size_t page = pageSize > 0 ? size_t(pageSize) : 4096;
  const unsigned cores = std::thread::hardware_concurrency();
  const unsigned count = cores == 0 ? 1 : cores > 8 ? 8 : cores;
  // Rounded up to whole pages: 4 MiB over 3 threads with 4096-byte pages gives 1400832 bytes each,
  // and min trims the last slice to the buffer's end.
  const uint64_t slice = (bytes / count + page - 1) / page * page;
  std::vector<std::thread> threads;
  try {
    for (unsigned t = 1; t < count && t * slice < bytes; ++t) {
      uint8_t* begin = pixels + t * slice;
      uint8_t* end = pixels + std::min<uint64_t>(bytes, (t + 1) * slice);
      threads.emplace_back(touchPages, begin, end, page);
    }
  } catch (...) {
    // Fewer helpers only means more faults later on the loading thread.
  }
  touchPages(pixels, pixels + std::min<uint64_t>(bytes, slice), page);
  // Joining is required: destroying a joinable std::thread ends the process, and a late touch
  // would put zeros over stored pixels.
  for (std::thread& thread : threads)
    thread.join();
}

}  // namespace

BitmapStore* bitmapStore(HostBitmap* bitmap) {
  if (bitmap == nullptr)
    return nullptr;
  uint64_t magic;
  std::memcpy(&magic, bitmap, sizeof magic);
  return magic == bitmapMagic ? reinterpret_cast<BitmapStore*>(bitmap) : nullptr;
}

const BitmapStore* bitmapStore(const HostBitmap* bitmap) {
  return bitmapStore(const_cast<HostBitmap*>(bitmap));
}

}  // namespace xwdhost

using xwdhost::BitmapStore;

extern "C" Status xwdHostBitmapCreate(int32_t width, int32_t height, int32_t bitsPerPixel,
                                      int32_t bytesPerLine, HostBitmap** bitmap) {
  if (bitmap == nullptr)
    return statusNullArgument;
  *bitmap = nullptr;
  if (width < 0 || height < 0 || bitsPerPixel < 0 || bytesPerLine < 0)
    return statusBadFormat;
  uint64_t bytes = uint64_t(uint32_t(height)) * uint32_t(bytesPerLine);  // < 2^62
  if (bytes > SIZE_MAX)
    return statusNoMemory;

  auto* store = static_cast<BitmapStore*>(std::calloc(1, sizeof(BitmapStore)));
  if (store == nullptr)
    return statusNoMemory;
  // Cleared pages cost nothing until a row lands in them.
  store->pixels = static_cast<uint8_t*>(std::calloc(bytes ? static_cast<size_t>(bytes) : 1, 1));
  // An empty bitmap asks for one byte, so null here can only mean failure.
  if (store->pixels == nullptr) {
    std::free(store);
    return statusNoMemory;
  }
  if (bytes >= xwdhost::prefaultThreshold)
    xwdhost::prefault(store->pixels, bytes);
  store->height = height;
  store->bytesPerLine = bytesPerLine;
  HostBitmap* record = &store->record;
  std::memcpy(record, &xwdhost::bitmapMagic, sizeof xwdhost::bitmapMagic);
  const int32_t rowOrder = 0;
  XWD_SET_FIELD(record, HostBitmap, width, &width);
  XWD_SET_FIELD(record, HostBitmap, height, &height);
  XWD_SET_FIELD(record, HostBitmap, bitsPerPixel, &bitsPerPixel);
  XWD_SET_FIELD(record, HostBitmap, bytesPerLine, &bytesPerLine);
  XWD_SET_FIELD(record, HostBitmap, rowOrder, &rowOrder);
  *bitmap = record;
  return statusOk;
}

extern "C" Status xwdHostBitmapDestroy(HostBitmap* bitmap) {
  if (bitmap == nullptr)
    return statusOk;
  BitmapStore* store = xwdhost::bitmapStore(bitmap);
  if (store == nullptr)
    return statusNullArgument;
  std::free(store->pixels);
  std::free(store);
  return statusOk;
}

extern "C" uint8_t* xwdHostBitmapPixels(HostBitmap* bitmap) {
  BitmapStore* store = xwdhost::bitmapStore(bitmap);
  return store != nullptr ? store->pixels : nullptr;
}

// Only records the value: rows already stored are not moved, and xwdHostStoreRow does not look at
// it.
extern "C" Status xwdHostBitmapSetRowOrder(HostBitmap* bitmap, int32_t rowOrder) {
  if (xwdhost::bitmapStore(bitmap) == nullptr)
    return statusNullArgument;
  XWD_SET_FIELD(bitmap, HostBitmap, rowOrder, &rowOrder);
  return statusOk;
}

extern "C" Status xwdHostBitmapPalette(const HostBitmap* bitmap, XwdHostPaletteCopy* copy) {
  const BitmapStore* store = xwdhost::bitmapStore(bitmap);
  if (store == nullptr || copy == nullptr)
    return statusNullArgument;
  *copy = store->palette;
  return statusOk;
}

extern "C" Status xwdHostBitmapSetPalette(HostBitmap* bitmap, const ColorQuad* colors,
                                          int32_t count) {
  BitmapStore* store = xwdhost::bitmapStore(bitmap);
  if (store == nullptr || (colors == nullptr && count > 0))
    return statusNullArgument;
  if (count < 0 || count > 256)
    return statusBadFormat;
  XwdHostPaletteCopy& copy = store->palette;
  copy.hasPalette = 1;
  copy.entryCount = count;
  copy.colorCount = count;
  // Clears what a longer earlier palette left: after 256 colours and then 16, entries 16 to 255
  // are zero.
  std::memset(copy.colors, 0, sizeof copy.colors);
  if (count > 0)
    std::memcpy(copy.colors, colors, sizeof(ColorQuad) * static_cast<size_t>(count));
  return statusOk;
}

// userData is the distance in bytes between source rows, 0 meaning the bitmap's own line length.
// The bound subtracts rowCount from the height because adding it to rowIndex could overflow: with
// height 10, two rows at index 8 fit and three do not.
extern "C" Status xwdHostStoreRow(uint64_t /*hostContext*/, HostBitmap* bitmap, const uint8_t* row,
                                  uint32_t /*flags*/, int32_t rowIndex, int32_t rowCount,
                                  uint64_t userData) {
  BitmapStore* store = xwdhost::bitmapStore(bitmap);
  if (store == nullptr || row == nullptr)
    return statusNullArgument;
  // A row outside the bitmap means reader and bitmap disagree: stop the load.
  if (rowIndex < 0 || rowCount < 0 || rowIndex > store->height - rowCount)
    return statusBadFormat;
  const uint64_t line = uint32_t(store->bytesPerLine);
  const uint64_t rowBytes = userData != 0 ? userData : line;
  // Short source rows leave the line's tail as it was; long ones are cut. With lines of 104 bytes,
  // rows of 108 copy 104 and still advance by 108.
  const size_t copied = static_cast<size_t>(rowBytes < line ? rowBytes : line);
  for (int32_t r = 0; r < rowCount; ++r) {
    std::memcpy(store->pixels + (uint64_t(uint32_t(rowIndex + r)) * line),
                row + uint64_t(uint32_t(r)) * rowBytes, copied);
  }
  return statusOk;
}
