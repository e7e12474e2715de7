#include "descriptor_io.h"

#include <unistd.h>

#include <cerrno>

namespace xwdtool {

bool writeAll(int fd, const void* bytes, size_t count) {
  const char* at = static_cast<const char*>(bytes);
  while (count > 0) {
    const ssize_t put = write(fd, at, count);
    if (put < 0 && errno == EINTR)
      continue;
    if (put <= 0) {
      if (put == 0)
        errno = EIO;
      return false;
    }
    at += put;
    count -= size_t(put);
  }
  return true;
}

ssize_t readSome(int fd, void* buffer, size_t count, off_t offset) {
  ssize_t got = -1;
  do {
    got = offset < 0 ? read(fd, buffer, count) : pread(fd, buffer, count, offset);
  } while (got < 0 && errno == EINTR);
  return got;
}

}  // namespace xwdtool
