// Work cut into slices run on several threads at once: slice k of `slices`
// covers items [k * count / slices, (k + 1) * count / slices). The calling
// thread runs slice 0 and any slice whose thread could not be started.
#pragma once

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

#include "usable_cores.h"

namespace xwdpicture {

// As many slices as there are usable cores (at most 16), each of at least
// minimum items; at least one.
inline size_t sliceCount(size_t count, size_t minimum) {
  uint32_t cores = 1;
  usableCores(&cores);
  return std::max<size_t>(1, std::min<size_t>({cores, 16, count / std::max<size_t>(minimum, 1)}));
}

// work(slice, begin, end) for every slice; returns once all have run.
template <typename Work>
void runSlices(size_t count, size_t slices, const Work& work) {
  auto bounds = [count, slices](size_t k) { return size_t(uint64_t(count) * k / slices); };
  std::vector<std::thread> threads;
  std::vector<size_t> left;  // slices no thread took
  for (size_t k = 1; k < slices; ++k) {
    try {
      threads.emplace_back(work, k, bounds(k), bounds(k + 1));
    } catch (...) {
      left.push_back(k);
    }
  }
  work(size_t(0), bounds(0), bounds(1));
  for (size_t k : left)
    work(k, bounds(k), bounds(k + 1));
  for (std::thread& thread : threads)
    thread.join();
}

}  // namespace xwdpicture
