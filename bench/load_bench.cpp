// fltLoad through the reference host kernel, one case per layout, on files
// that were just written and so sit in the page cache. Bytes per second count
// the image data of the file.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_context.h"
#include "xwdhost/host_kernel_reference.h"

namespace xwdbench {

namespace {

// The depth goes into both the file's header and the bitmap, so the two cannot disagree.
struct LoadCase {
  const char* name;
  Layout layout;
  uint32_t depth;
  uint32_t colors;
};

// Names become both benchmark names and file names, so keep them unique. The registered lambdas
// hold references to these entries, which therefore need static lifetime.
const LoadCase loadCases[] = {
    {"Z8", Layout::x11Z, 8, 256},
    {"Z16", Layout::x11Z, 16, 0},
    {"Z24", Layout::x11Z, 24, 0},
    {"Z32", Layout::x11Z, 32, 0},
    {"XYBitmapUnit32LsbBits", Layout::x11Bitmap, 1, 0},
    {"XYPixmap8", Layout::x11Planes, 8, 256},
    {"XYPixmap24", Layout::x11Planes, 24, 0},
    {"X10Z8", Layout::x10Z, 8, 256},
    {"X10XY8", Layout::x10Planes, 8, 256},
};

// One case's file and the bitmap it loads into.
struct PreparedLoad {
  std::string path;
  HostBitmap* bitmap = nullptr;
  LoadRequest request;
};

// Every row of the row layouts; in the plane layouts, whose expected rows
// come from the bit-by-bit merge, about 130 rows spread over the image.
void checkLoadedImage(const std::string& label, const DumpShape& shape, uint64_t seed,
                      HostBitmap* bitmap) {
  const uint32_t length = deliveredRowLength(shape);
  const bool planes = shape.layout == Layout::x11Planes || shape.layout == Layout::x10Planes;
  // A height of 8192 gives a step of 64: rows 0, 64 and so on to 8128, plus the last row 8191, 129
  // in all. Heights up to 128 check each row.
  const uint32_t stride = planes && shape.height > 128 ? shape.height / 128 : 1;
  std::vector<uint8_t> want(length);
  const uint8_t* pixels = xwdHostBitmapPixels(bitmap);
  for (uint32_t row = 0; row < shape.height; ++row) {
    if (row % stride != 0 && row + 1 != shape.height)
      continue;
    expectedRow(shape, seed, row, want.data());
    // Indexing by length works because prepareLoad creates the bitmap with this same row length.
    if (std::memcmp(pixels + uint64_t(row) * length, want.data(), length) != 0)
      failBenchmark(label.c_str(), ("row " + std::to_string(row) + " is not as written").c_str());
  }
}

// Used for the checked first load and for the timed ones; the timed ones test the status but not
// the pixels.
void loadOnce(const std::string& label, BenchContext& context, LoadRequest* request) {
  Status status = context.module.load(request);
  if (status != statusOk)
    failBenchmark(label.c_str(), ("fltLoad returned " + std::to_string(status)).c_str());
}

// Runs once per preparation, outside the timed loop. The file must exist before the first load,
// and that load's pixels are checked before any timing begins.
void prepareLoad(const std::string& label, BenchContext& context, const LoadCase& c,
                 const DumpShape& shape, uint64_t seed, PreparedLoad& prepared) {
  prepared.path = context.files->file(std::string(c.name) + ".xwd");
  if (!writeDump(prepared.path, shape, seed))
    failBenchmark(label.c_str(), "cannot write the file");
  if (xwdHostBitmapCreate(int32_t(shape.width), int32_t(shape.height), int32_t(c.depth),
                          int32_t(deliveredRowLength(shape)), &prepared.bitmap) != statusOk)
    failBenchmark(label.c_str(), "no bitmap");
  xwdHostLoadRequestInit(&prepared.request, prepared.path.c_str(), prepared.bitmap, xwdHostStoreRow,
                         0, 0);
  loadOnce(label, context, &prepared.request);
  checkLoadedImage(label, shape, seed, prepared.bitmap);
}

void runLoad(benchmark::State& state, BenchContext& context, const LoadCase& c,
             PreparedLoad& prepared) {
  const std::string label = std::string("fltLoad/") + c.name;
  const DumpShape shape{c.layout, context.side, context.side, c.depth, c.colors};
  // Depths stay below 64, so each layout and depth pair has its own seed: XYPixmap24 gets 2 * 64 +
  // 24 = 152.
  const uint64_t seed = uint64_t(c.layout) * 64 + c.depth;
  // The address of prepared identifies the case, so repeated calls skip the preparation. The
  // release function keeps a reference to it and runs later, when another case starts or the run
  // ends; prepared must still exist then.
  if (!keepPrepared(context, &prepared, [&prepared] {
        xwdHostBitmapDestroy(prepared.bitmap);
        prepared.bitmap = nullptr;
        std::remove(prepared.path.c_str());
      }))
    prepareLoad(label, context, c, shape, seed, prepared);
  for (auto _ : state)
    loadOnce(label, context, &prepared.request);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(imageBytes(shape)));
}

}  // namespace

void registerLoadBenchmarks(BenchContext& context) {
  for (const LoadCase& c : loadCases) {
    // The lambda is copyable and its copies share this one object, so its address stays the same
    // between calls, as keepPrepared needs.
    auto prepared = std::make_shared<PreparedLoad>();
    // UseRealTime makes wall-clock time, not CPU time, the basis for iteration counts and rates.
    benchmark::RegisterBenchmark((std::string("fltLoad/") + c.name).c_str(),
                                 [&context, &c, prepared](benchmark::State& state) {
                                   runLoad(state, context, c, *prepared);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
}

}  // namespace xwdbench
