// A private file for bytes on their way between gdk-pixbuf and the module,
// which opens files by name: unlinked from the start (O_TMPFILE where the
// file system has it), mode 0600, or a file in memory where the temporary
// folder cannot be written, reached by the module as /proc/self/fd/N.
// Nothing of it is left behind, whatever happens to the process.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xwdfilter/status.h"

namespace xwdpixbuf {

struct ScratchFile {
  int fd = -1;
  uint64_t size = 0;  // bytes appended so far
  char path[32] = {};
};

// In g_get_tmp_dir(), else in memory; statusCreateFailed when no private
// file can be made at all.
Status scratchFileCreate(ScratchFile* file);
// statusWriteFailed when the bytes cannot all be written.
Status scratchFileAppend(ScratchFile* file, const uint8_t* data, size_t size);
// The file's bytes from offset 0, in pieces of at most `capacity` bytes handed
// to `sink` in order; a sink that returns another status stops the copy.
Status scratchFileCopyOut(const ScratchFile& file, uint8_t* buffer, size_t capacity,
                          Status (*sink)(const uint8_t* data, size_t size, void* context),
                          void* context);
// Harmless on a file never created or already released.
Status scratchFileRelease(ScratchFile* file);

// The path by which another open reaches descriptor fd of this process.
Status descriptorPath(int fd, char* path, size_t size);

}  // namespace xwdpixbuf
