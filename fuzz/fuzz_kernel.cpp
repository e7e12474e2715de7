/*
 * Keeps the whole host in one State object: file contents by name, and books of the blocks,
 * palettes and handles now given out. The hk* functions enter a resource in the books when they
 * hand it out and strike it when it comes back, and call fail on a misuse. A target calls reset,
 * stores its input with setFile, sets the faults, runs an entry point and then calls checkBooks.
 * The faults, counters and output file have to be used before the next reset, which replaces the
 * State.
 */
#include "fuzz_kernel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

// This is the type behind PaletteHandle, so it stays at global scope. Its room for 256 colours
// matches the limit that hkPaletteFromColors enforces before the copy.
struct HostPalette {
  int32_t count;
  ColorQuad colors[256];
};

namespace fuzzkernel {

namespace {

struct OpenFile {
  std::string name;
  uint64_t position = 0;
  bool writable = false;
};

struct State {
  std::map<std::string, std::vector<uint8_t>> files;
  std::map<void*, uint64_t> blocks;
  std::set<HostPalette*> palettes;
  std::map<FileHandle, OpenFile> open;
  // Handles count up and are not reused before a reset, so a closed handle is not mistaken for a
  // later file.
  FileHandle nextHandle = 3;
  Faults faults;
  Counters counters;
};

State& state() {
  static State s;
  return s;
}

// The caller must have checked that count lies in 0 to 256, since the copy relies on it. Entries
// past count stay zero.
PaletteHandle makePalette(const ColorQuad* colors, int32_t count) {
  if (state().faults.nullPalettes)
    return nullptr;
  auto* palette = new HostPalette{};
  palette->count = count;
  if (colors && count > 0)
    std::memcpy(palette->colors, colors, sizeof(ColorQuad) * size_t(count));
  state().palettes.insert(palette);
  return palette;
}

}  // namespace

void fail(const char* what) {
  std::fprintf(stderr, "fuzz kernel: %s\n", what);
  std::abort();
}

// Blocks and palettes are released first, because assigning a new State drops only the pointers to
// them.
void reset() {
  State& s = state();
  for (auto& [block, size] : s.blocks)
    std::free(block);
  for (HostPalette* palette : s.palettes)
    delete palette;
  s = State{};
}

void setFile(const std::string& name, const uint8_t* data, size_t size) {
  state().files[name].assign(data, data + size);
}

// Returns null for a name that was never stored. The pointer leads into the State and ends with
// the next reset.
const std::vector<uint8_t>* file(const std::string& name) {
  auto it = state().files.find(name);
  return it == state().files.end() ? nullptr : &it->second;
}

Faults& faults() {
  return state().faults;
}
const Counters& counters() {
  return state().counters;
}

// File contents may remain; only blocks, palettes and open handles count as held.
void checkBooks(const char* after) {
  const State& s = state();
  if (s.blocks.empty() && s.palettes.empty() && s.open.empty())
    return;
  std::fprintf(stderr, "fuzz kernel: after %s: %zu block(s), %zu palette(s), %zu file(s) held\n",
               after, s.blocks.size(), s.palettes.size(), s.open.size());
  std::abort();
}

}  // namespace fuzzkernel

using fuzzkernel::fail;
using fuzzkernel::state;

extern "C" {

void* hkAlloc(uint64_t count, uint64_t size, int32_t, const char16_t* file) {
  auto& s = state();
  ++s.counters.allocs;
  if (!file)
    fail("hkAlloc without a source path");
  uint64_t total = 0;
  // The call is counted before this test, so failAllocAt counts refused calls as well. The product
  // is checked for overflow before the cap: 4096 * 4096 is exactly 16 MiB and passes, 4097 * 4096
  // is refused.
  if (s.faults.failAllocAt == s.counters.allocs || __builtin_mul_overflow(count, size, &total) ||
      total > fuzzkernel::maxBlockBytes)
    return nullptr;
  // A request for zero bytes still gets a block of its own, which has to be freed like the others.
  void* block = std::malloc(total ? total : 1);
  if (!block)
    return nullptr;
  // Stale contents, so that reliance on cleared memory shows in the output.
  std::memset(block, 0xCD, total);
  s.blocks[block] = total;
  return block;
}

int32_t hkFree(void* block, int32_t, const char16_t* file) {
  auto& s = state();
  if (!file)
    fail("hkFree without a source path");
  // Null is not in the books, so freeing it aborts just as a double release does.
  auto it = s.blocks.find(block);
  if (it == s.blocks.end())
    fail("hkFree of a block that is not held");
  s.blocks.erase(it);
  std::free(block);
  return 1;
}

FileHandle hkOpen(const char* name, int32_t mode, int32_t permission) {
  auto& s = state();
  ++s.counters.opens;
  if (!name)
    fail("hkOpen without a name");
  bool writing = mode == hkOpenWriteCreate;
  if (writing ? permission != hkPermissionWrite
              : mode != hkOpenRead || permission != hkPermissionRead)
    fail("hkOpen with an unknown mode");
  // A refused open leaves an existing file's contents alone, since the clearing comes after this
  // test.
  if (s.faults.failOpen || (!writing && !s.files.count(name)))
    return XWD_NO_FILE;
  if (writing)
    s.files[name].clear();
  FileHandle handle = s.nextHandle++;
  s.open[handle] = {name, 0, writing};
  return handle;
}

int32_t hkClose(FileHandle file) {
  if (!state().open.erase(file))
    fail("hkClose of a file that is not open");
  return 0;
}

int64_t hkSeek(FileHandle file, int64_t offset, int32_t origin) {
  auto it = state().open.find(file);
  if (it == state().open.end())
    fail("hkSeek on a file that is not open");
  // Only offsets from the start are accepted. A position past the end is allowed: a read there
  // returns 0 bytes.
  if (origin != 0 || offset < 0)
    fail("hkSeek outside the file's range");
  it->second.position = uint64_t(offset);
  return offset;
}

uint32_t hkRead(FileHandle file, void* buffer, uint32_t count) {
  auto& s = state();
  ++s.counters.reads;
  auto it = s.open.find(file);
  if (it == s.open.end() || it->second.writable)
    fail("hkRead on a file not open for reading");
  const std::vector<uint8_t>& bytes = s.files[it->second.name];
  uint64_t position = it->second.position;
  // The comparison keeps the subtraction from wrapping when the position is past the end. With 100
  // bytes, position 90 and count 32, 10 bytes are delivered.
  uint64_t available = position < bytes.size() ? bytes.size() - position : 0;
  uint32_t done = count < available ? count : uint32_t(available);
  // The whole buffer is the caller's promise, even where the file ends.
  if (count)
    static_cast<volatile uint8_t*>(buffer)[count - 1] = 0xCE;
  // The copy must follow the probe byte, so that a full read puts the file's own last byte over
  // it.
  if (done)
    std::memcpy(buffer, bytes.data() + position, done);
  it->second.position += done;
  return done;
}

uint32_t hkWrite(FileHandle file, const void* buffer, uint32_t count) {
  auto& s = state();
  ++s.counters.writes;
  auto it = s.open.find(file);
  if (it == s.open.end() || !it->second.writable)
    fail("hkWrite on a file not open for writing");
  uint32_t done = count;
  if (s.faults.shortWriteAt == s.counters.writes && done > s.faults.shortWriteKeep)
    done = s.faults.shortWriteKeep;
  // The limit is 64 MiB for a file, and a write that would cross it stores nothing rather than a
  // part.
  if (uint64_t(it->second.position) + done > fuzzkernel::maxBlockBytes * 4)
    done = 0;  // the disk is full
  std::vector<uint8_t>& bytes = s.files[it->second.name];
  uint64_t end = it->second.position + done;
  // The file only grows here, so writing again over an earlier part keeps the bytes after it.
  if (bytes.size() < end)
    bytes.resize(end);
  if (done)
    std::memcpy(bytes.data() + it->second.position, buffer, done);
  it->second.position = end;
  return done;
}

PaletteHandle hkGreyPalette(int32_t) {
  return fuzzkernel::makePalette(nullptr, 0);
}
PaletteHandle hkFixedPalette(int32_t) {
  return fuzzkernel::makePalette(nullptr, 0);
}

PaletteHandle hkPaletteFromColors(const ColorQuad* colors, int32_t count) {
  if (count < 0 || count > 256)
    fail("hkPaletteFromColors with a count outside 0 to 256");
  if (count > 0 && !colors)
    fail("hkPaletteFromColors without colours");
  return fuzzkernel::makePalette(colors, count);
}

// Null is accepted, as the nullPalettes fault hands it out. The palette stays in the books, so the
// caller still has to free it. The bitmap is not touched, which lets a target pass any address as
// one.
int32_t hkSetBitmapPalette(HostBitmap*, PaletteHandle palette, int32_t count) {
  auto& s = state();
  if (palette && !s.palettes.count(palette))
    fail("hkSetBitmapPalette with a palette not held");
  if (count < 0 || count > 256)
    fail("hkSetBitmapPalette with a count outside 0 to 256");
  ++s.counters.setPalette;
  s.counters.lastPaletteCount = count;
  return 1;
}

int32_t hkFreePalette(PaletteHandle palette, int32_t, const char16_t* file) {
  auto& s = state();
  if (!file)
    fail("hkFreePalette without a source path");
  // A null palette is not in the books either, so the caller must skip this call when it was given
  // none.
  if (!s.palettes.erase(palette))
    fail("hkFreePalette of a palette not held");
  delete palette;
  return 1;
}

intptr_t hkModuleEntry(void*, uintptr_t, uintptr_t, uintptr_t) {
  return 0;
}

}  // extern "C"
