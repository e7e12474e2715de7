#include "scratch_file.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace xwdpixbuf {

namespace {

// An unlinked file in dir: O_TMPFILE, or on a file system without it a file
// of a random name that is unlinked as soon as it is open.
int openUnlinkedIn(const char* dir) {
  int fd = open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
    return fd;
  char name[4096];
  const int length = std::snprintf(name, sizeof name, "%s/xwd-pixbuf-XXXXXX", dir);
  if (length <= 0 || size_t(length) >= sizeof name)
    return -1;
  fd = mkostemp(name, O_CLOEXEC);  // 0600
  if (fd >= 0)
    unlink(name);
  return fd;
}

// The temporary folder, or, where there is none to write in (missing,
// read-only, full of descriptors' worth of nothing), a file in memory: the
// bytes are in memory on their way anyway, and the module opens it by the
// same /proc path.
int openUnlinked(const char* dir) {
  const int fd = openUnlinkedIn(dir);
  return fd >= 0 ? fd : memfd_create("xwd-pixbuf", MFD_CLOEXEC);
}

}  // namespace

// snprintf reports the untruncated length, so only a result below size fitted with its terminator.
// The longest descriptor gives 14 + 10 characters, within ScratchFile's 32.
Status descriptorPath(int fd, char* path, size_t size) {
  const int length = std::snprintf(path, size, "/proc/self/fd/%d", fd);
  return length > 0 && size_t(length) < size ? statusOk : statusBadFormat;
}

Status scratchFileCreate(ScratchFile* file) {
  *file = ScratchFile{};
  const int fd = openUnlinked(g_get_tmp_dir());
  if (fd < 0)
    return statusCreateFailed;
  file->fd = fd;
  if (descriptorPath(fd, file->path, sizeof file->path) != statusOk) {
    scratchFileRelease(file);
    return statusCreateFailed;
  }
  return statusOk;
}

Status scratchFileAppend(ScratchFile* file, const uint8_t* data, size_t size) {
  if (file->fd < 0)
    return statusWriteFailed;
  size_t done = 0;
  while (done < size) {
    const ssize_t put = pwrite(file->fd, data + done, size - done, off_t(file->size + done));
    if (put < 0 && errno == EINTR)
      continue;
    if (put <= 0)
      return statusWriteFailed;
    done += size_t(put);
  }
  // Advanced only once everything is written: after a failure the next append starts at the old
  // offset, over any partial bytes.
  file->size += size;
  return statusOk;
}

Status scratchFileCopyOut(const ScratchFile& file, uint8_t* buffer, size_t capacity,
                          Status (*sink)(const uint8_t* data, size_t size, void* context),
                          void* context) {
  if (file.fd < 0 || capacity == 0)
    return statusReadFailed;
  // The module wrote through its own descriptor: the size is the file's.
  struct stat st;
  if (fstat(file.fd, &st) != 0 || st.st_size < 0)
    return statusReadFailed;
  const uint64_t size = uint64_t(st.st_size);
  for (uint64_t at = 0; at < size;) {
    const uint64_t left = size - at;
    const ssize_t got =
        pread(file.fd, buffer, left < capacity ? size_t(left) : capacity, off_t(at));
    if (got < 0 && errno == EINTR)
      continue;
    // Zero means the file has shrunk since fstat; going on would loop forever.
    if (got <= 0)
      return statusReadFailed;
    const Status status = sink(buffer, size_t(got), context);
    if (status != statusOk)
      return status;
    at += uint64_t(got);
  }
  return statusOk;
}

Status scratchFileRelease(ScratchFile* file) {
  if (file->fd >= 0)
    close(file->fd);
  *file = ScratchFile{};
  return statusOk;
}

}  // namespace xwdpixbuf
