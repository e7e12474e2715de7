// mergePlanes alone, on one row of 8192 pixels held in the cache, against the
// bit-by-bit merge it replaces. Bytes per second count the merged bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_context.h"
#include "merge_planes.h"
#include "merge_planes_plain.h"

namespace xwdbench {

namespace {

using MergeFunction = Status (*)(uint32_t, uint8_t*, int32_t, const uint8_t* const*, int32_t);

constexpr int32_t rowPixels = 8192;
// 1024 bytes, already a multiple of 4, so plane rows need no padding.
constexpr int32_t planeLength = rowPixels / 8;

// The buffers are rebuilt on each call, outside the timed loop; the count of planes comes from the
// registered argument.
void runMerge(benchmark::State& state, MergeFunction merge, const char* name) {
  const uint32_t count = uint32_t(state.range(0));
  std::vector<std::vector<uint8_t>> planeRows(count, std::vector<uint8_t>(planeLength));
  std::vector<const uint8_t*> planes;
  for (uint32_t j = 0; j < count; ++j) {
    patternRow(count, j, planeRows[j].data(), planeLength);
    planes.push_back(planeRows[j].data());
  }
  const int32_t outLength = int32_t(count) * planeLength;
  std::vector<uint8_t> out(static_cast<size_t>(outLength)), want(out.size());
  xwd::mergePlanesPlain(count, want.data(), outLength, planes.data(), planeLength);
  // One untimed run is compared with the plain merge first, so a wrong merge stops the run before
  // producing a time.
  if (merge(count, out.data(), outLength, planes.data(), planeLength) != statusOk || out != want)
    failBenchmark(name, "the merged row differs from the bit-by-bit merge");
  for (auto _ : state) {
    merge(count, out.data(), outLength, planes.data(), planeLength);
    // These two make the compiler treat the output as read, so it cannot drop the merge's writes.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * outLength);
}

}  // namespace

// The context is unused: this data is small and lives within runMerge.
void registerMergeBenchmarks(BenchContext& /*context*/) {
  const struct {
    const char* name;
    MergeFunction merge;
  } merges[] = {{"mergePlanes", xwd::mergePlanes}, {"mergePlanesPlain", xwd::mergePlanesPlain}};
  for (const auto& m : merges) {
    // The array is gone once this function returns, so the lambda captures copies of the pointers;
    // the name itself is a string literal and stays valid.
    const char* name = m.name;
    MergeFunction merge = m.merge;
    benchmark::RegisterBenchmark(
        name, [merge, name](benchmark::State& state) { runMerge(state, merge, name); })
        ->ArgName("planes")
        ->Arg(1)
        ->Arg(2)
        ->Arg(4)
        ->Arg(8)
        ->Arg(24);
  }
}

}  // namespace xwdbench
