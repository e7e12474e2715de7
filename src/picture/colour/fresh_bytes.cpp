#include "fresh_bytes.h"

#include <sys/mman.h>

#include <new>

#include "parallel_slices.h"

namespace xwdpicture {

namespace {

constexpr size_t prefaultBytes = size_t(4) << 20;  // below this, faults are cheap
constexpr size_t hugePage = size_t(2) << 20;
constexpr size_t smallPage = 4096;

}  // namespace

Status freshBytes(size_t bytes, std::vector<uint8_t>* buffer) {
  if (buffer == nullptr)
    return statusNullArgument;
  try {
    std::vector<uint8_t> made;
    if (bytes >= prefaultBytes) {
      made.reserve(bytes);
      const uintptr_t base = reinterpret_cast<uintptr_t>(made.data());
      const uintptr_t start = (base + hugePage - 1) & ~(hugePage - 1);
      const uintptr_t stop = (base + bytes) & ~(hugePage - 1);
      if (stop > start)
        madvise(reinterpret_cast<void*>(start), stop - start, MADV_HUGEPAGE);
      // A kernel without MADV_POPULATE_WRITE leaves the pages to fault as
      // they are filled.
      const uintptr_t first = base & ~(smallPage - 1);
      const size_t pages = (base + bytes - first + smallPage - 1) / smallPage;
      runSlices(pages, sliceCount(pages, hugePage / smallPage),
                [first](size_t, size_t begin, size_t end) {
                  madvise(reinterpret_cast<void*>(first + begin * smallPage),
                          (end - begin) * smallPage, MADV_POPULATE_WRITE);
                });
    }
    made.resize(bytes);
    *buffer = std::move(made);
  } catch (const std::bad_alloc&) {
    return statusNoMemory;
  }
  return statusOk;
}

}  // namespace xwdpicture
