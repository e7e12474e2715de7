#include "rgb_image.h"

#include <sys/mman.h>

#include <new>

#include "parallel_slices.h"

namespace xwdtool {

namespace {

constexpr size_t prefaultBytes = size_t(4) << 20;
constexpr size_t hugePage = size_t(2) << 20;
constexpr size_t smallPage = 4096;

}  // namespace

Status makeRgbImage(uint32_t width, uint32_t height, RgbImage* image) {
  if (image == nullptr)
    return statusNullArgument;
  const uint64_t bytes = uint64_t(width) * height * 3;
  if (bytes > SIZE_MAX / 2)
    return statusNoMemory;
  RgbImage made;
  made.width = width;
  made.height = height;
  try {
    if (bytes >= prefaultBytes) {
      made.rgb.reserve(size_t(bytes));
      uint8_t* base = made.rgb.data();
      const uintptr_t start = (reinterpret_cast<uintptr_t>(base) + hugePage - 1) & ~(hugePage - 1);
      const uintptr_t stop = (reinterpret_cast<uintptr_t>(base) + bytes) & ~(hugePage - 1);
      if (stop > start)
        madvise(reinterpret_cast<void*>(start), stop - start, MADV_HUGEPAGE);
      // The kernel makes the reserved pages exist, a slice a thread; nothing
      // is read or written through the vector before the resize. A kernel
      // without MADV_POPULATE_WRITE leaves them to fault as they are filled.
      const uintptr_t first = reinterpret_cast<uintptr_t>(base) & ~(smallPage - 1);
      const size_t pages = (reinterpret_cast<uintptr_t>(base) + bytes - first) / smallPage;
      runSlices(pages, sliceCount(pages, hugePage / smallPage),
                [first](size_t, size_t begin, size_t end) {
                  madvise(reinterpret_cast<void*>(first + begin * smallPage),
                          (end - begin) * smallPage, MADV_POPULATE_WRITE);
                });
    }
    made.rgb.resize(size_t(bytes));
  } catch (const std::bad_alloc&) {
    return statusNoMemory;
  }
  *image = std::move(made);
  return statusOk;
}

}  // namespace xwdtool
