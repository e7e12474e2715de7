/*
 * Implements the host services in memory on one shared Kernel, whose files are byte vectors and
 * whose faults a test sets beforehand. Each service works out its result, keeps the books of live
 * blocks, palettes and open handles, and appends a Call to the log that serviceTrace and callsOf
 * read back. A test calls reset first, so that earlier state does not count, and asks leftovers at
 * the end what was not released. For loads, loadRequestBytes lays out a request by byte offset
 * with sinkRow as its row callback. Nothing is locked, so the services must not be called from
 * several threads at once.
 */
#include "fake_kernel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace fake {

namespace {

// The local static is built on first use, so a service may be called before main without meeting
// an unbuilt kernel.
Kernel& instance() {
  static Kernel k;
  return k;
}

void log(Call call) {
  instance().calls.push_back(std::move(call));
}

uint64_t asNumber(const void* p) {
  return reinterpret_cast<uintptr_t>(p);
}

// The entry in livePalettes is what owns the palette: hkFreePalette or reset deletes it from
// there.
HostPalette* makePalette(HostPalette::Kind kind, int32_t bits, std::vector<ColorQuad> colors) {
  auto* palette = new HostPalette{kind, bits, std::move(colors)};
  instance().livePalettes.insert(palette);
  return palette;
}

// Write a little-endian value into raw record bytes at a host offset.
template <typename T>
void put(std::vector<uint8_t>& bytes, size_t offset, T value) {
  // Offsets such as 0x14 are not aligned for an 8-byte value, hence the byte copy. The caller must
  // keep offset plus size within bytes, as nothing checks it here.
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}

}  // namespace

const char* serviceName(Service service) {
  switch (service) {
    case Service::alloc:
      return "alloc";
    case Service::free:
      return "free";
    case Service::open:
      return "open";
    case Service::close:
      return "close";
    case Service::seek:
      return "seek";
    case Service::read:
      return "read";
    case Service::write:
      return "write";
    case Service::greyPalette:
      return "greyPalette";
    case Service::fixedPalette:
      return "fixedPalette";
    case Service::paletteFromColors:
      return "paletteFromColors";
    case Service::setBitmapPalette:
      return "setBitmapPalette";
    case Service::freePalette:
      return "freePalette";
    case Service::moduleEntry:
      return "moduleEntry";
    case Service::row:
      return "row";
  }
  return "?";
}

Kernel& kernel() {
  return instance();
}

void reset() {
  Kernel& k = instance();
  // Blocks and palettes still live are released before the books are overwritten, since those hold
  // the last pointers to them.
  for (auto& [block, size] : k.liveBlocks)
    std::free(block);
  for (HostPalette* palette : k.livePalettes)
    delete palette;
  // Also restarts the call counters, so the n-th call named in Faults counts from here, and
  // handles begin at 3 again.
  k = Kernel{};
}

FileHandle hostOpen(const std::string& name) {
  // Goes through the service itself, so the file must already be in the kernel's files, and
  // failOpen applies here too.
  return hkOpen(name.c_str(), hkOpenRead, hkPermissionRead);
}

std::string leftovers() {
  const Kernel& k = instance();
  std::ostringstream out;
  if (!k.liveBlocks.empty())
    out << k.liveBlocks.size() << " block(s) not freed; ";
  if (!k.livePalettes.empty())
    out << k.livePalettes.size() << " palette(s) not freed; ";
  if (!k.openFiles.empty())
    out << k.openFiles.size() << " file(s) left open; ";
  if (k.unknownFrees)
    out << k.unknownFrees << " free(s) of nothing live; ";
  return out.str();
}

std::string leftoversBesideHostFiles() {
  // The handles are collected first because hkClose erases from openFiles, which would invalidate
  // the iterator of a loop over it. These closes are logged and show up in a later serviceTrace.
  std::vector<FileHandle> open;
  for (const auto& [handle, file] : instance().openFiles)
    open.push_back(handle);
  for (FileHandle handle : open)
    hkClose(handle);
  return leftovers();
}

std::vector<std::string> serviceTrace() {
  std::vector<std::string> names;
  for (const Call& call : instance().calls)
    names.emplace_back(serviceName(call.service));
  return names;
}

std::vector<Call> callsOf(Service service) {
  std::vector<Call> found;
  for (const Call& call : instance().calls)
    if (call.service == service)
      found.push_back(call);
  return found;
}

Status sinkRow(uint64_t hostContext, HostBitmap* bitmap, const uint8_t* row, uint32_t flags,
               int32_t rowIndex, int32_t rowCount, uint64_t userData) {
  // userData must be the address of a RowSink whose rowBytes is already set, and row must hold at
  // least that many bytes.
  auto* sink = reinterpret_cast<RowSink*>(userData);
  sink->rows.emplace_back(row, row + sink->rowBytes);
  sink->flags.push_back(flags);
  sink->indices.push_back(rowIndex);
  sink->counts.push_back(rowCount);
  sink->hostContexts.push_back(hostContext);
  sink->bitmaps.push_back(bitmap);
  // The row is kept before the result is chosen, so a row that fails is in rows as well. The
  // default failAtRow of -1 matches no row counted from 0.
  Status result = rowIndex == sink->failAtRow ? sink->failWith : statusOk;
  log(Call{Service::row,
           {flags, static_cast<uint64_t>(rowIndex), static_cast<uint64_t>(rowCount)},
           result});
  return result;
}

std::vector<uint8_t> loadRequestBytes(const char* fileName, HostBitmap* bitmap, RowSink* sink,
                                      uint64_t hostContext) {
  // The last value, at 0x48, ends at 0x50 and so fits in the 0x60 bytes. Only addresses are
  // stored, so the name, bitmap and sink must outlive the request.
  std::vector<uint8_t> bytes(0x60, 0xEE);  // host bytes the filter must not need
  put(bytes, 0x00, fileName);
  put(bytes, 0x08, bitmap);
  put(bytes, 0x14, &sinkRow);
  put(bytes, 0x1C, reinterpret_cast<uint64_t>(sink));
  put(bytes, 0x48, hostContext);
  return bytes;
}

}  // namespace fake

using fake::Call;
using fake::Service;

extern "C" {

void* hkAlloc(uint64_t count, uint64_t size, int32_t line, const char16_t* file) {
  fake::Kernel& k = fake::instance();
  // Counted before the outcome is known, so a failed call uses up a number too: with failAllocAt
  // 2, the third call works again.
  ++k.allocCalls;
  uint64_t total = 0;
  void* block = nullptr;
  // A product that overflows 64 bits or exceeds 4 GiB gives null, as a wild size computed from a
  // file header would; exactly 4 GiB is still tried.
  bool fail = k.faults.failAllocAt == k.allocCalls || __builtin_mul_overflow(count, size, &total) ||
              total > (uint64_t{1} << 32);
  if (!fail) {
    // A request for 0 bytes still gets a block of its own, listed with size 0, so it has to be
    // freed like the others.
    block = std::malloc(total ? total : 1);
    // Stale contents, so that reliance on cleared memory shows.
    if (block)
      std::memset(block, 0xCD, total);
  }
  if (block)
    k.liveBlocks[block] = total;
  fake::log(Call{Service::alloc,
                 {count, size},
                 static_cast<int64_t>(fake::asNumber(block)),
                 line,
                 file ? std::u16string(file) : std::u16string()});
  return block;
}

int32_t hkFree(void* block, int32_t line, const char16_t* file) {
  fake::Kernel& k = fake::instance();
  fake::log(Call{Service::free,
                 {fake::asNumber(block)},
                 0,
                 line,
                 file ? std::u16string(file) : std::u16string()});
  auto it = k.liveBlocks.find(block);
  // The address is only looked up, so a second free of a block never reaches std::free. Null is
  // never in the books and counts as unknown too.
  if (it == k.liveBlocks.end()) {
    ++k.unknownFrees;  // the books show it
    return 0;
  }
  k.liveBlocks.erase(it);
  std::free(block);
  return 1;
}

FileHandle hkOpen(const char* name, int32_t mode, int32_t permission) {
  fake::Kernel& k = fake::instance();
  FileHandle handle = XWD_NO_FILE;
  std::string key = name ? name : "";
  bool writing = mode == hkOpenWriteCreate;
  // Reading needs an existing file, while writing creates it or empties it. A null name never
  // opens, though it is logged as an empty one.
  if (!k.faults.failOpen && name && (writing || k.files.count(key))) {
    if (writing)
      k.files[key].clear();
    handle = k.nextHandle++;
    k.openFiles[handle] = fake::OpenFile{key, 0, writing};
  }
  Call call{Service::open,
            {static_cast<uint64_t>(mode), static_cast<uint64_t>(permission)},
            static_cast<int64_t>(handle)};
  call.name = key;
  fake::log(call);
  return handle;
}

int32_t hkClose(FileHandle file) {
  fake::Kernel& k = fake::instance();
  int32_t result = k.openFiles.erase(file) ? 0 : -1;
  fake::log(Call{Service::close, {file}, result});
  return result;
}

int64_t hkSeek(FileHandle file, int64_t offset, int32_t origin) {
  fake::Kernel& k = fake::instance();
  int64_t result = -1;
  auto it = k.openFiles.find(file);
  // Only offsets from the start of the file are accepted. A position past the end is allowed:
  // reads there give 0 bytes.
  if (it != k.openFiles.end() && origin == 0 && offset >= 0) {
    it->second.position = static_cast<uint64_t>(offset);
    result = offset;
  }
  fake::log(Call{
      Service::seek, {file, static_cast<uint64_t>(offset), static_cast<uint64_t>(origin)}, result});
  return result;
}

uint32_t hkRead(FileHandle file, void* buffer, uint32_t count) {
  fake::Kernel& k = fake::instance();
  ++k.readCalls;
  uint32_t done = 0;
  auto it = k.openFiles.find(file);
  if (it != k.openFiles.end()) {
    const std::vector<uint8_t>& bytes = k.files[it->second.name];
    uint64_t position = it->second.position;
    // At position 8 of a 10-byte file, a read of 4 gets 2. Past the end the test avoids a
    // subtraction that would wrap to a huge count.
    uint64_t available = position < bytes.size() ? bytes.size() - position : 0;
    done = static_cast<uint32_t>(std::min<uint64_t>(count, available));
    // The position moves on only by the bytes delivered, so the next read continues right after a
    // short one.
    if (k.faults.shortReadAt == k.readCalls)
      done = std::min(done, k.faults.shortReadKeep);
    if (done)
      std::memcpy(buffer, bytes.data() + position, done);
    it->second.position += done;
  }
  fake::log(Call{Service::read, {file, count}, done});
  return done;
}

uint32_t hkWrite(FileHandle file, const void* buffer, uint32_t count) {
  fake::Kernel& k = fake::instance();
  ++k.writeCalls;
  uint32_t done = 0;
  auto it = k.openFiles.find(file);
  if (it != k.openFiles.end() && it->second.writable) {
    done = count;
    if (k.faults.shortWriteAt == k.writeCalls)
      done = std::min(done, k.faults.shortWriteKeep);
    std::vector<uint8_t>& bytes = k.files[it->second.name];
    uint64_t end = it->second.position + done;
    // Grows the file but never shrinks it. After a seek to 10 in a 4-byte file, writing 2 bytes
    // makes it 12 long, with zeros in bytes 4 to 9.
    if (bytes.size() < end)
      bytes.resize(end);
    if (done)
      std::memcpy(bytes.data() + it->second.position, buffer, done);
    it->second.position = end;
  }
  fake::log(Call{Service::write, {file, count}, done});
  return done;
}

PaletteHandle hkGreyPalette(int32_t bitsPerPixel) {
  fake::Kernel& k = fake::instance();
  HostPalette* palette = nullptr;
  if (!k.faults.nullGreyPalette)
    palette = fake::makePalette(HostPalette::grey, bitsPerPixel, {});
  fake::log(Call{Service::greyPalette,
                 {static_cast<uint64_t>(bitsPerPixel)},
                 static_cast<int64_t>(fake::asNumber(palette))});
  return palette;
}

PaletteHandle hkFixedPalette(int32_t bitsPerPixel) {
  fake::Kernel& k = fake::instance();
  HostPalette* palette = nullptr;
  if (!k.faults.nullFixedPalette)
    palette = fake::makePalette(HostPalette::fixed, bitsPerPixel, {});
  fake::log(Call{Service::fixedPalette,
                 {static_cast<uint64_t>(bitsPerPixel)},
                 static_cast<int64_t>(fake::asNumber(palette))});
  return palette;
}

PaletteHandle hkPaletteFromColors(const ColorQuad* colors, int32_t count) {
  fake::Kernel& k = fake::instance();
  std::vector<ColorQuad> copy;
  // Null colors with a count of 3 still make a palette, but an empty one; only a negative count or
  // the fault gives null.
  if (colors && count > 0)
    copy.assign(colors, colors + count);
  HostPalette* palette = nullptr;
  if (!k.faults.nullColorsPalette && count >= 0)
    palette = fake::makePalette(HostPalette::fromColors, 0, copy);
  Call call{Service::paletteFromColors,
            {static_cast<uint64_t>(count)},
            static_cast<int64_t>(fake::asNumber(palette))};
  call.colors = copy;
  fake::log(call);
  return palette;
}

int32_t hkSetBitmapPalette(HostBitmap* bitmap, PaletteHandle palette, int32_t count) {
  fake::Kernel& k = fake::instance();
  fake::BitmapPalette& kept = k.bitmapPalettes[bitmap];
  kept.hasPalette = palette != nullptr;
  kept.count = count;
  // Copied by value, so the caller may free its palette right after this call. On null the earlier
  // copy stays, and hasPalette tells that it no longer counts.
  if (palette)
    kept.palette = *palette;
  fake::log(Call{Service::setBitmapPalette,
                 {fake::asNumber(bitmap), fake::asNumber(palette), static_cast<uint64_t>(count)},
                 1});
  return 1;
}

int32_t hkFreePalette(PaletteHandle palette, int32_t line, const char16_t* file) {
  fake::Kernel& k = fake::instance();
  fake::log(Call{Service::freePalette,
                 {fake::asNumber(palette)},
                 0,
                 line,
                 file ? std::u16string(file) : std::u16string()});
  // Deletes only what the books list, so a palette freed twice raises unknownFrees and is not
  // deleted again.
  if (k.livePalettes.erase(palette))
    delete palette;
  else
    ++k.unknownFrees;
  return 1;
}

// The entry is recorded as a number and not called; a test sets the result in moduleEntryResult.
intptr_t hkModuleEntry(void* entry, uintptr_t b, uintptr_t c, uintptr_t d) {
  fake::Kernel& k = fake::instance();
  fake::log(Call{Service::moduleEntry, {fake::asNumber(entry), b, c, d}, k.moduleEntryResult});
  return k.moduleEntryResult;
}

}  // extern "C"
