// The test host kernel: in-memory files, an ordered log of every service call,
// fault injection and books of live blocks, palettes and open files. Its hk*
// symbols are exported from the test executable, so both the format routines
// linked in directly and the dlopen'd module bind to it.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "xwdfilter/xwdfilter.h"

struct HostPalette {
  enum Kind { grey, fixed, fromColors } kind;
  int32_t bits;  // grey and fixed: the bits asked for
  std::vector<ColorQuad> colors;
};

namespace fake {

enum class Service {
  alloc,
  free,
  open,
  close,
  seek,
  read,
  write,
  greyPalette,
  fixedPalette,
  paletteFromColors,
  setBitmapPalette,
  freePalette,
  moduleEntry,
  row,  // a RowCallback call made through a RowSink
};

const char* serviceName(Service service);

// One call as the kernel saw it. Numbers go into args in argument order
// (handles, counts, offsets, pointers as integers); the result into result.
struct Call {
  Service service;
  std::vector<uint64_t> args;
  int64_t result = 0;
  int32_t line = 0;
  std::u16string sourceFile;      // alloc, free, freePalette
  std::string name;               // open
  std::vector<ColorQuad> colors;  // paletteFromColors
};

struct OpenFile {
  std::string name;
  uint64_t position = 0;
  bool writable = false;
};

struct Faults {
  uint64_t failAllocAt = 0;  // the n-th hkAlloc (from 1) returns null; 0 never
  uint64_t shortReadAt = 0;  // the n-th hkRead delivers at most shortReadKeep bytes
  uint32_t shortReadKeep = 0;
  uint64_t shortWriteAt = 0;  // the n-th hkWrite stores at most shortWriteKeep bytes
  uint32_t shortWriteKeep = 0;
  bool failOpen = false;  // hkOpen gives the all-ones handle
  bool nullGreyPalette = false;
  bool nullFixedPalette = false;
  bool nullColorsPalette = false;
};

// What hkSetBitmapPalette left with a bitmap.
struct BitmapPalette {
  bool hasPalette = false;
  int32_t count = 0;
  HostPalette palette;  // a copy, as a real host keeps
};

struct Kernel {
  std::map<std::string, std::vector<uint8_t>> files;
  std::vector<Call> calls;
  Faults faults;
  uint64_t allocCalls = 0, readCalls = 0, writeCalls = 0;
  std::map<void*, uint64_t> liveBlocks;
  std::set<HostPalette*> livePalettes;
  uint64_t unknownFrees = 0;  // frees of no live block or palette: double or foreign
  std::map<FileHandle, OpenFile> openFiles;
  FileHandle nextHandle = 3;
  std::map<HostBitmap*, BitmapPalette> bitmapPalettes;
  intptr_t moduleEntryResult = 0x5EED;
};

Kernel& kernel();
// Empties the file system, the log, the faults and the books.
void reset();
// Opens a file for a host-side request such as fltInfo; logged like any open.
FileHandle hostOpen(const std::string& name);
// Empty when every block, palette and file was released; else what is left.
std::string leftovers();
// The same once the files still open are closed, as the host closes the file
// it opened for a request such as fltInfo: nothing left, nothing freed twice.
std::string leftoversBesideHostFiles();
// The services called, in order, as names ("alloc", "read", ...).
std::vector<std::string> serviceTrace();
std::vector<Call> callsOf(Service service);

// A RowCallback that keeps each delivered row (rowBytes bytes) and logs itself.
struct RowSink {
  uint32_t rowBytes = 0;
  std::vector<std::vector<uint8_t>> rows;
  std::vector<uint32_t> flags;
  std::vector<int32_t> indices;
  std::vector<int32_t> counts;
  int32_t failAtRow = -1;  // return failWith on this row index
  Status failWith = 0;
  std::vector<uint64_t> hostContexts;
  std::vector<HostBitmap*> bitmaps;
};
Status sinkRow(uint64_t hostContext, HostBitmap* bitmap, const uint8_t* row, uint32_t flags,
               int32_t rowIndex, int32_t rowCount, uint64_t userData);

// A LoadRequest as raw bytes at the host's offsets, pointing at sink.
std::vector<uint8_t> loadRequestBytes(const char* fileName, HostBitmap* bitmap, RowSink* sink,
                                      uint64_t hostContext = 0x4C4F4144);

}  // namespace fake
