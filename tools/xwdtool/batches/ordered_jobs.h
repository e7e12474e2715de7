// Several jobs at once, their results reported in job order: the same lines
// in the same order as one job at a time, each as soon as it and every job
// before it are done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "picture_names.h"
#include "status_names.h"

namespace xwdtool {

// work(k) for k from 0 to count - 1 on up to `workers` threads (the calling
// thread alone for 1), and report(k) on the calling thread in order of k.
// work must not throw; it keeps its own results, which report reads.
Status runInOrder(size_t count, uint32_t workers, const std::function<void(size_t)>& work,
                  const std::function<void(size_t)>& report);

}  // namespace xwdtool
