// The record behind a FileHandle, shared by the file services and the load
// scope, which makes views onto a host's open file.
#pragma once

#include <cstdint>
#include <memory>

#include "xwdfilter/host_kernel.h"

namespace xwdhost {

// The position lives here, not in the descriptor: seeking records it, and every
// transfer says where it starts (pread/pwrite), so the plane layout's jumps
// between planes cost no system call and several handles never disturb each other.
struct OpenFile {
  int fd;
  bool positioned;   // pread/pwrite work; false for pipes, sockets and terminals
  int64_t position;  // where the next transfer starts
  int64_t streamed;  // bytes moved through a stream so far (positioned == false)
  // A view made by a load scope: read only, its first prefixBytes read from
  // prefix. Shared with the scope, so the view outlives it safely.
  bool view = false;
  std::shared_ptr<const uint8_t[]> prefix;
  uint64_t prefixBytes = 0;
};

inline OpenFile* openFile(FileHandle file) {
  if (file == XWD_NO_FILE || file == 0)
    return nullptr;
  return reinterpret_cast<OpenFile*>(static_cast<uintptr_t>(file));
}

inline FileHandle fileHandle(OpenFile* f) {
  return static_cast<FileHandle>(reinterpret_cast<uintptr_t>(f));
}

}  // namespace xwdhost
