#include "xwdhost/load_scope.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "host_open_file.h"
#include "load_scope_hooks.h"

namespace {

struct Block {
  uintptr_t start;
  uint64_t bytes;  // as asked: a block of 0 bytes holds no pointer
};

// The module holds a handful of blocks, a few hundred for many-plane images.
constexpr size_t expectedBlocks = 64;

int duplicate(int fd) {
  return fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

}  // namespace

struct XwdHostLoadScope {
  int fd;            // the scope's own, so the host may close its handle
  const char* name;  // compared by address only
  std::shared_ptr<const uint8_t[]> prefix;
  uint64_t prefixBytes;
  std::vector<Block> blocks;
  // Rows come from the same block one after another: look there first.
  mutable size_t lastFound;
};

namespace xwdhost {

constinit thread_local XwdHostLoadScope* currentLoadScope __attribute__((visibility("hidden"))) =
    nullptr;

bool scopeOpenView(XwdHostLoadScope* scope, const char* name, FileHandle* view) {
  if (name != scope->name)
    return false;
  *view = XWD_NO_FILE;
  auto* f = new (std::nothrow) OpenFile{};
  if (f == nullptr)
    return true;
  f->fd = duplicate(scope->fd);
  if (f->fd < 0) {
    delete f;
    return true;
  }
  f->positioned = true;
  f->position = 0;
  f->streamed = 0;
  f->view = true;
  f->prefix = scope->prefix;
  f->prefixBytes = scope->prefixBytes;
  *view = fileHandle(f);
  return true;
}

bool scopeRecordBlock(XwdHostLoadScope* scope, uintptr_t start, uint64_t bytes) {
  try {
    scope->blocks.push_back(Block{start, bytes});
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void scopeForgetBlock(XwdHostLoadScope* scope, uintptr_t start) {
  std::vector<Block>& blocks = scope->blocks;
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (blocks[i].start == start) {
      blocks[i] = blocks.back();
      blocks.pop_back();
      return;
    }
  }
}

}  // namespace xwdhost

using xwdhost::currentLoadScope;

extern "C" Status xwdHostLoadScopeBegin(FileHandle file, const char* name, const uint8_t* prefix,
                                        uint64_t prefixBytes, XwdHostLoadScope** scope) {
  if (scope == nullptr)
    return statusNullArgument;
  *scope = nullptr;
  const xwdhost::OpenFile* f = xwdhost::openFile(file);
  if (f == nullptr || name == nullptr || (prefix == nullptr && prefixBytes > 0))
    return statusNullArgument;
  // A stream has no bytes to read again past the prefix.
  if (currentLoadScope != nullptr || !f->positioned)
    return statusBadFormat;
  if (prefixBytes > SIZE_MAX)
    return statusNoMemory;

  auto* s = new (std::nothrow) XwdHostLoadScope{-1, name, nullptr, prefixBytes, {}, 0};
  if (s == nullptr)
    return statusNoMemory;
  try {
    if (prefixBytes > 0) {
      std::shared_ptr<uint8_t[]> copy(new uint8_t[static_cast<size_t>(prefixBytes)]);
      std::memcpy(copy.get(), prefix, static_cast<size_t>(prefixBytes));
      s->prefix = std::move(copy);
    }
    s->blocks.reserve(expectedBlocks);
  } catch (const std::bad_alloc&) {
    delete s;
    return statusNoMemory;
  }
  s->fd = duplicate(f->fd);
  if (s->fd < 0) {
    delete s;
    return statusNoMemory;
  }
  currentLoadScope = s;
  *scope = s;
  return statusOk;
}

extern "C" Status xwdHostLoadScopeEnd(XwdHostLoadScope* scope) {
  if (scope == nullptr)
    return statusOk;
  // Another thread's scope: its binding is not ours to clear.
  if (scope != currentLoadScope)
    return statusBadFormat;
  currentLoadScope = nullptr;
  close(scope->fd);
  delete scope;
  return statusOk;
}

extern "C" Status xwdHostLoadScopeRoom(const XwdHostLoadScope* scope, const void* pointer,
                                       uint64_t* bytes) {
  if (bytes == nullptr)
    return statusNullArgument;
  *bytes = 0;
  if (scope == nullptr)
    return statusNullArgument;
  // Blocks are recorded for the scope's own thread; no other may read them.
  if (scope != currentLoadScope)
    return statusOk;
  const uintptr_t at = reinterpret_cast<uintptr_t>(pointer);
  const std::vector<Block>& blocks = scope->blocks;
  auto holds = [at](const Block& b) { return at >= b.start && at - b.start < b.bytes; };
  size_t i = scope->lastFound;
  if (i >= blocks.size() || !holds(blocks[i])) {
    for (i = 0; i < blocks.size() && !holds(blocks[i]); ++i) {
    }
    if (i == blocks.size())
      return statusOk;
    scope->lastFound = i;
  }
  *bytes = blocks[i].bytes - (at - blocks[i].start);
  return statusOk;
}
