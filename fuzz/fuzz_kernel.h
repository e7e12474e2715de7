// A small host kernel for the fuzz targets: in-memory files, a cap on block
// sizes, and books that turn every leak, double release or bad argument into
// an abort the fuzzer reports. Its hk* symbols are the executable's own, so the
// format routines linked in bind to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "xwdfilter/xwdfilter.h"

namespace fuzzkernel {

// Blocks above this are refused with null, as a host short of memory would.
constexpr uint64_t maxBlockBytes = uint64_t{16} << 20;

struct Faults {
  uint64_t failAllocAt = 0;   // the n-th hkAlloc (from 1) returns null; 0 never
  uint64_t shortWriteAt = 0;  // the n-th hkWrite stores at most shortWriteKeep bytes
  uint32_t shortWriteKeep = 0;
  bool failOpen = false;
  bool nullPalettes = false;
};

struct Counters {
  uint64_t allocs = 0, reads = 0, writes = 0, opens = 0;
  uint64_t setPalette = 0;  // hkSetBitmapPalette calls
  int32_t lastPaletteCount = 0;
};

// Empties the files, the books and the faults.
void reset();
void setFile(const std::string& name, const uint8_t* data, size_t size);
const std::vector<uint8_t>* file(const std::string& name);
Faults& faults();
const Counters& counters();

// Aborts with the reason when a block, palette or file is still held.
void checkBooks(const char* after);
// Aborts the run: the filter broke its side of the interface.
[[noreturn]] void fail(const char* what);

}  // namespace fuzzkernel
