#include "ordered_jobs.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace xwdtool {

Status runInOrder(size_t count, uint32_t workers, const std::function<void(size_t)>& work,
                  const std::function<void(size_t)>& report) {
  if (workers <= 1 || count <= 1) {
    for (size_t k = 0; k < count; ++k) {
      work(k);
      report(k);
    }
    return statusOk;
  }
  std::mutex lock;
  std::condition_variable finished;
  std::vector<bool> done(count, false);
  std::atomic<size_t> next{0};
  const auto worker = [&] {
    for (size_t k = next++; k < count; k = next++) {
      work(k);
      std::lock_guard<std::mutex> held(lock);
      done[k] = true;
      finished.notify_one();
    }
  };
  std::vector<std::thread> threads;
  try {
    for (size_t t = 0; t < workers && t < count; ++t)
      threads.emplace_back(worker);
  } catch (const std::system_error&) {
    // Fewer threads than asked for still do every job.
  }
  if (threads.empty()) {
    worker();
  }
  for (size_t k = 0; k < count; ++k) {
    {
      std::unique_lock<std::mutex> held(lock);
      finished.wait(held, [&] { return done[k]; });
    }
    report(k);
  }
  for (std::thread& thread : threads)
    thread.join();
  return statusOk;
}

}  // namespace xwdtool
