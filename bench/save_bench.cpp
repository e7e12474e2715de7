// fltSave at every depth of both versions, through the reference host's
// save-as-is callbacks, into a file of the temporary directory. Bytes per
// second count the image data written. Before timing, each file is loaded
// back and compared with the source bitmap.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "bench_context.h"
#include "xwdhost/host_kernel_reference.h"

namespace xwdbench {

namespace {

struct SaveCase {
  const char* name;
  int32_t formatCode;
  int32_t bitsPerPixel;
};

const SaveCase saveCases[] = {
    {"X11/1", 133, 1},   {"X11/4", 133, 4},   {"X11/8", 133, 8},
    {"X11/16", 133, 16}, {"X11/24", 133, 24}, {"X11/32", 133, 32},
    {"X10/1", 132, 1},   {"X10/4", 132, 4},   {"X10/8", 132, 8},
};

// Holds what one case keeps between calls of runSave. The request is set up from path and source,
// so leave both unchanged for as long as the request is in use.
struct PreparedSave {
  std::string path;
  HostBitmap* source = nullptr;
  SaveRequest request;
  uint64_t imageBytes = 0;
};

uint64_t headerAndColormap(const SaveCase& c) {
  const bool x11 = c.formatCode == 133;
  const uint64_t colors = c.bitsPerPixel <= 8 ? uint64_t(1) << c.bitsPerPixel : 0;
  return x11 ? 101 + 12 * colors : 40 + 8 * colors;
}

// Serves both the untimed first save and the timed loop, so a save that starts to fail in the
// middle of a run is reported too.
void saveOnce(const std::string& label, BenchContext& context, SaveRequest* request) {
  Status status = context.module.save(request);
  if (status != statusOk)
    failBenchmark(label.c_str(), ("fltSave returned " + std::to_string(status)).c_str());
}

// The file is as long as its header, colormap and rows, and loads back into
// the source's pixels.
void checkSavedFile(const std::string& label, BenchContext& context, const SaveCase& c,
                    PreparedSave& prepared, uint32_t bytesPerLine) {
  struct stat st;
  if (stat(prepared.path.c_str(), &st) != 0 ||
      uint64_t(st.st_size) != headerAndColormap(c) + prepared.imageBytes)
    failBenchmark(label.c_str(), "the file is not as long as its header, colormap and rows");
  HostBitmap* loaded = nullptr;
  // The bitmap gets the source's row length, so one memcmp over imageBytes can compare both pixel
  // buffers, padding included.
  if (xwdHostBitmapCreate(int32_t(context.side), int32_t(context.side), c.bitsPerPixel,
                          int32_t(bytesPerLine), &loaded) != statusOk)
    failBenchmark(label.c_str(), "no bitmap to load into");
  LoadRequest request;
  xwdHostLoadRequestInit(&request, prepared.path.c_str(), loaded, xwdHostStoreRow, 0, 0);
  Status status = context.module.load(&request);
  if (status != statusOk)
    failBenchmark(label.c_str(),
                  ("loading the file back returned " + std::to_string(status)).c_str());
  if (std::memcmp(xwdHostBitmapPixels(loaded), xwdHostBitmapPixels(prepared.source),
                  prepared.imageBytes) != 0)
    failBenchmark(label.c_str(), "the file loads back with other pixels");
  xwdHostBitmapDestroy(loaded);
}

void prepareSave(const std::string& label, BenchContext& context, const SaveCase& c,
                 PreparedSave& prepared) {
  const uint32_t side = context.side;
  // Rounds the row up to whole 32-bit units: 33 pixels at 1 bit give (33 + 31) / 32 * 4 = 8 bytes.
  // The product is taken in 64 bits, so a large side cannot wrap before the division.
  const uint32_t bytesPerLine = uint32_t((uint64_t(side) * uint32_t(c.bitsPerPixel) + 31) / 32 * 4);
  prepared.imageBytes = uint64_t(bytesPerLine) * side;
  std::string name = c.name;
  // The slash in a case name would read as a directory separator, so X11/8 is saved as
  // save-X11-8.xwd.
  std::replace(name.begin(), name.end(), '/', '-');
  prepared.path = context.files->file("save-" + name + ".xwd");
  if (xwdHostBitmapCreate(int32_t(side), int32_t(side), c.bitsPerPixel, int32_t(bytesPerLine),
                          &prepared.source) != statusOk)
    failBenchmark(label.c_str(), "no source bitmap");
  uint8_t* pixels = xwdHostBitmapPixels(prepared.source);
  // The first argument differs for each case, because the depth stays below 64: X11 at 8 bits
  // passes 133 * 64 + 8 = 8520.
  for (uint32_t row = 0; row < side; ++row)
    patternRow(uint64_t(c.formatCode) * 64 + uint64_t(c.bitsPerPixel), row,
               pixels + uint64_t(row) * bytesPerLine, bytesPerLine);
  if (c.bitsPerPixel <= 8) {
    ColorQuad colors[256];
    const int32_t count = int32_t(1) << c.bitsPerPixel;
    // The products wrap at 256, so entry 40 has 280 - 256 = 24 as its first value.
    for (int32_t k = 0; k < count; ++k)
      colors[k] = ColorQuad{uint8_t(k * 7), uint8_t(k * 5), uint8_t(k * 3), 0};
    xwdHostBitmapSetPalette(prepared.source, colors, count);
  }
  xwdHostSaveRequestInit(&prepared.request, prepared.path.c_str(), prepared.source, c.bitsPerPixel,
                         c.formatCode, xwdHostPrepareSaveAsIs, xwdHostFetchRowAsIs,
                         xwdHostFinishSaveAsIs);
  saveOnce(label, context, &prepared.request);
  checkSavedFile(label, context, c, prepared, bytesPerLine);
}

void runSave(benchmark::State& state, BenchContext& context, const SaveCase& c,
             PreparedSave& prepared) {
  const std::string label = std::string("fltSave/") + c.name;
  // The library may call this function several times while it settles on an iteration count, so
  // the setup runs only when keepPrepared returns false. The callback given to it undoes that
  // setup: it frees the bitmap, clears the pointer and removes the file.
  if (!keepPrepared(context, &prepared, [&prepared] {
        xwdHostBitmapDestroy(prepared.source);
        prepared.source = nullptr;
        std::remove(prepared.path.c_str());
      }))
    prepareSave(label, context, c, prepared);
  for (auto _ : state)
    saveOnce(label, context, &prepared.request);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(prepared.imageBytes));
}

}  // namespace

void registerSaveBenchmarks(BenchContext& context) {
  for (const SaveCase& c : saveCases) {
    auto prepared = std::make_shared<PreparedSave>();
    // The lambda outlives this loop. Its reference c stays valid because saveCases is static, the
    // shared pointer keeps the prepared state alive, and context must last until the benchmarks
    // have run.
    benchmark::RegisterBenchmark((std::string("fltSave/") + c.name).c_str(),
                                 [&context, &c, prepared](benchmark::State& state) {
                                   runSave(state, context, c, *prepared);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
}

}  // namespace xwdbench
