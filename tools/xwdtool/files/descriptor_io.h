// Whole transfers on file descriptors, across partial counts and EINTR.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace xwdtool {

// All count bytes; false with errno set (0 bytes written counts as EIO).
bool writeAll(int fd, const void* bytes, size_t count);
// read(2), or pread(2) at `offset` when it is not negative, again on EINTR.
ssize_t readSome(int fd, void* buffer, size_t count, off_t offset = -1);

}  // namespace xwdtool
