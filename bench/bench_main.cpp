// The benchmarks of loading, saving, plane merging and row conversion. Besides Google
// Benchmark's own flags it takes --xwd_bench_side=N, the width and height of
// the images (default 8192); the test suite runs it with a small side and
// --benchmark_min_time=0 so that every case is built, checked and run once.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "bench_context.h"

int main(int argc, char** argv) {
  uint32_t side = 8192;
  const char* sideFlag = "--xwd_bench_side=";
  int kept = 1;
  for (int k = 1; k < argc; ++k) {
    if (std::strncmp(argv[k], sideFlag, std::strlen(sideFlag)) == 0) {
      long value = std::strtol(argv[k] + std::strlen(sideFlag), nullptr, 10);
      if (value < 1 || value > 32768) {
        std::fprintf(stderr, "%s wants a side from 1 to 32768\n", sideFlag);
        return 2;
      }
      side = uint32_t(value);
    } else {
      argv[kept++] = argv[k];
    }
  }
  argc = kept;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 2;

  xwdbench::TempDir files;
  if (!files.ok()) {
    std::fprintf(stderr, "no temporary directory for the benchmark files\n");
    return 1;
  }
  xwdbench::BenchContext context{};
  context.files = &files;
  context.side = side;
  if (xwdModuleOpen(XWD_BENCH_MODULE_PATH, &context.module) != statusOk) {
    std::fprintf(stderr, "cannot load the module %s\n", XWD_BENCH_MODULE_PATH);
    return 1;
  }
  xwdbench::registerLoadBenchmarks(context);
  xwdbench::registerSaveBenchmarks(context);
  xwdbench::registerMergeBenchmarks(context);
  xwdbench::registerRowBenchmarks(context);
  benchmark::RunSpecifiedBenchmarks();
  xwdbench::releasePrepared(context);
  benchmark::Shutdown();
  xwdModuleClose(&context.module);
  return 0;
}
