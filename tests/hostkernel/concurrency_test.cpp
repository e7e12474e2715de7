// Loads and saves for different requests at the same time: many threads save
// bitmaps of every version and depth through the reference host kernel and
// load the files back, and every one of them must give what the same job gives
// alone. Run under ThreadSanitizer (preset "tsan"), this also shows that the
// module shares nothing between calls.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "expect_status.h"
#include "host_test_support.h"
#include "module_under_test.h"
#include "xwdhost/host_kernel_reference.h"

namespace {

struct Job {
  int32_t formatCode, bits;
};

const Job jobs[] = {
    {formatX11Dump, 1},  {formatX11Dump, 4},    {formatX11Dump, 8}, {formatX11Dump, 16},
    {formatX11Dump, 24}, {formatX11Dump, 32},   {formatX10Dump, 1}, {formatX10Dump, 4},
    {formatX10Dump, 8},  {formatX10DumpAlt, 4},
};

constexpr int32_t width = 13, height = 7;

// What one save and load back produced.
struct Outcome {
  Status saved = 0, loaded = 0;
  std::vector<uint8_t> file;
  std::vector<uint8_t> pixels;
  XwdHostPaletteCopy palette{};

  bool operator==(const Outcome& other) const {
    return saved == other.saved && loaded == other.loaded && file == other.file &&
           pixels == other.pixels && palette.hasPalette == other.palette.hasPalette &&
           palette.entryCount == other.palette.entryCount &&
           palette.colorCount == other.palette.colorCount &&
           std::memcmp(palette.colors, other.palette.colors, sizeof palette.colors) == 0;
  }
};

int32_t rowBytes(int32_t bits) {
  return (width * bits + 31) / 32 * 4;
}

// Saves a patterned bitmap of the job's depth as path, then loads path into a
// fresh bitmap. seed varies the pixels and colours between jobs.
Outcome runJob(const Job& job, const std::string& path, uint32_t seed) {
  Outcome out;
  const XwdModule& module = testmodule::module();
  HostBitmap* source = nullptr;
  if (xwdHostBitmapCreate(width, height, job.bits, rowBytes(job.bits), &source) != statusOk)
    return out;
  uint8_t* pixels = xwdHostBitmapPixels(source);
  for (int32_t k = 0; k < height * rowBytes(job.bits); ++k)
    pixels[k] = uint8_t(uint32_t(k) * 29u + seed);
  if (job.bits <= 8) {
    std::vector<ColorQuad> colors(size_t(1) << job.bits);
    for (size_t k = 0; k < colors.size(); ++k)
      colors[k] = ColorQuad{uint8_t(k + seed), uint8_t(k * 3), uint8_t(255 - k), 0};
    xwdHostBitmapSetPalette(source, colors.data(), int32_t(colors.size()));
  }
  SaveRequest save;
  xwdHostSaveRequestInit(&save, path.c_str(), source, job.bits, job.formatCode,
                         &xwdHostPrepareSaveAsIs, &xwdHostFetchRowAsIs, &xwdHostFinishSaveAsIs);
  out.saved = module.save(&save);
  out.file = hosttest::readFile(path);

  HostBitmap* target = nullptr;
  if (xwdHostBitmapCreate(width, height, job.bits, rowBytes(job.bits), &target) == statusOk) {
    LoadRequest load;
    xwdHostLoadRequestInit(&load, path.c_str(), target, &xwdHostStoreRow, 0, 0);
    out.loaded = module.load(&load);
    const uint8_t* loaded = xwdHostBitmapPixels(target);
    out.pixels.assign(loaded, loaded + height * rowBytes(job.bits));
    xwdHostBitmapPalette(target, &out.palette);
    xwdHostBitmapDestroy(target);
  }
  xwdHostBitmapDestroy(source);
  return out;
}

TEST(Concurrency, LoadsAndSavesOnManyThreadsGiveWhatEachGivesAlone) {
  constexpr int threads = 8, rounds = 50;
  hosttest::TempDir dir;
  const size_t jobCount = sizeof jobs / sizeof jobs[0];

  // Alone first: one job at a time, each with its own seed.
  std::vector<Outcome> alone;
  for (size_t j = 0; j < jobCount; ++j) {
    alone.push_back(runJob(jobs[j], dir.file("alone" + std::to_string(j) + ".xwd"), uint32_t(j)));
    ASSERT_STATUS(alone[j].saved, statusOk) << "job " << j;
    ASSERT_STATUS(alone[j].loaded, statusOk) << "job " << j;
  }

  // Then all at once: thread t runs every job in its own order, on its own files.
  std::atomic<int> mismatches{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> pool;
  std::vector<std::string> failures(threads);
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      while (!go.load())
        std::this_thread::yield();
      for (int r = 0; r < rounds; ++r) {
        size_t j = size_t(t + r * 3) % jobCount;
        std::string path = dir.file("t" + std::to_string(t) + "r" + std::to_string(r) + ".xwd");
        if (!(runJob(jobs[j], path, uint32_t(j)) == alone[j])) {
          ++mismatches;
          failures[size_t(t)] += " round " + std::to_string(r) + " job " + std::to_string(j);
        }
      }
    });
  }
  go = true;
  for (std::thread& thread : pool)
    thread.join();
  EXPECT_EQ(mismatches.load(), 0);
  for (int t = 0; t < threads; ++t)
    EXPECT_EQ(failures[size_t(t)], "") << "thread " << t;
}

}  // namespace
