// What every benchmark shares for one run: the loaded module, a directory for
// its files and the image size.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "bench_files.h"
#include "xwdhost/module_loader.h"

namespace xwdbench {

struct BenchContext {
  XwdModule module;
  TempDir* files;
  uint32_t side;  // width and height of the load and save images
  // Google Benchmark calls a case several times while it settles on an
  // iteration count; its files and bitmaps are made on the first call and kept
  // until another case starts, so only one case's large data exists at once.
  const void* prepared;
  std::function<void()> releasePrepared;
};

// True when owner's data is already prepared; otherwise releases the data of
// the case before and records release as the way to free owner's.
inline bool keepPrepared(BenchContext& context, const void* owner, std::function<void()> release) {
  if (context.prepared == owner)
    return true;
  if (context.releasePrepared)
    context.releasePrepared();
  context.prepared = owner;
  context.releasePrepared = std::move(release);
  return false;
}

inline void releasePrepared(BenchContext& context) {
  if (context.releasePrepared)
    context.releasePrepared();
  context.prepared = nullptr;
  context.releasePrepared = nullptr;
}

// A wrong result is a broken build, not a slow one: stop the whole run.
[[noreturn]] inline void failBenchmark(const char* benchmark, const char* what) {
  std::fprintf(stderr, "%s: %s\n", benchmark, what);
  std::abort();
}

void registerLoadBenchmarks(BenchContext& context);
void registerSaveBenchmarks(BenchContext& context);
void registerMergeBenchmarks(BenchContext& context);
void registerRowBenchmarks(BenchContext& context);

}  // namespace xwdbench
