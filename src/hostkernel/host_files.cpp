#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "host_open_file.h"
#include "load_scope_hooks.h"
#include "xwdfilter/host_kernel.h"

// A FileHandle is the address of an OpenFile (host_open_file.h).
namespace {

using xwdhost::OpenFile;
using xwdhost::openFile;

constexpr int32_t accessMask = 0x3;
constexpr int32_t createFlag = 0x100;

// One system call's worth at most; Linux moves no more than about 2 GiB at once.
size_t chunk(uint64_t remaining) {
  constexpr uint64_t most = 0x7ffff000;
  return static_cast<size_t>(remaining < most ? remaining : most);
}

// A stream cannot seek: reading forward to a recorded position discards the
// bytes in between.
bool skipStream(OpenFile* f) {
  unsigned char discard[4096];
  while (f->streamed < f->position) {
    uint64_t want = static_cast<uint64_t>(f->position - f->streamed);
    ssize_t got = read(f->fd, discard, want < sizeof discard ? want : sizeof discard);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      return false;
    f->streamed += got;
  }
  return true;
}

// Writing forward to a recorded position fills the gap with zeros, as a file
// with a hole would read back.
bool padStream(OpenFile* f) {
  static constexpr unsigned char zeros[4096] = {};
  while (f->streamed < f->position) {
    uint64_t want = static_cast<uint64_t>(f->position - f->streamed);
    ssize_t put = write(f->fd, zeros, want < sizeof zeros ? want : sizeof zeros);
    if (put < 0 && errno == EINTR)
      continue;
    if (put <= 0)
      return false;
    f->streamed += put;
  }
  return true;
}

// A descriptor that refuses positioned transfers after all continues as a
// stream from where the descriptor stands.
void becomeStream(OpenFile* f, uint32_t done) {
  f->positioned = false;
  f->streamed = f->position + done;
}

// A view's first bytes are the copy its load scope took, whatever the file
// holds there now; returns how many of count came from it.
uint32_t readPrefix(const OpenFile* f, unsigned char* out, uint32_t count) {
  if (f->position < 0 || static_cast<uint64_t>(f->position) >= f->prefixBytes)
    return 0;
  uint64_t left = f->prefixBytes - static_cast<uint64_t>(f->position);
  uint32_t n = left < count ? static_cast<uint32_t>(left) : count;
  std::memcpy(out, f->prefix.get() + f->position, n);
  return n;
}

}  // namespace

extern "C" FileHandle hkOpen(const char* name, int32_t mode, int32_t /*permission*/) {
  if (name == nullptr)
    return XWD_NO_FILE;
  // Inside a load scope, the module's open of the host's name reads the file
  // the host already opened and described.
  if (XwdHostLoadScope* scope = xwdhost::currentLoadScope;
      scope != nullptr && (mode & accessMask) == 0) {
    FileHandle view;
    if (xwdhost::scopeOpenView(scope, name, &view))
      return view;
  }
  int flags = O_CLOEXEC;
  switch (mode & accessMask) {
    case 0:
      flags |= O_RDONLY;
      break;
    case 1:
      flags |= O_WRONLY;
      break;
    case 2:
      flags |= O_RDWR;
      break;
    default:
      return XWD_NO_FILE;
  }
  // Creating for writing also truncates, so a save over a longer file leaves
  // no stale tail; a file opened only for reading is never cut.
  if (mode & createFlag) {
    flags |= (mode & accessMask) == 0 ? O_CREAT : O_CREAT | O_TRUNC;
  }

  auto* f = new (std::nothrow) OpenFile{};
  if (f == nullptr)
    return XWD_NO_FILE;
  int fd;
  do {
    fd = open(name, flags, 0666);  // less the umask, applied by the system
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    delete f;
    return XWD_NO_FILE;
  }
  off_t at = lseek(fd, 0, SEEK_CUR);
  f->fd = fd;
  f->positioned = at >= 0;
  f->position = at >= 0 ? int64_t{at} : 0;
  f->streamed = 0;
  return xwdhost::fileHandle(f);
}

extern "C" int32_t hkClose(FileHandle file) {
  OpenFile* f = openFile(file);
  if (f == nullptr)
    return statusNullArgument;
  // No retry on EINTR: Linux has released the descriptor either way.
  int result = close(f->fd);
  delete f;
  return result == 0 ? statusOk : statusWriteFailed;
}

extern "C" int64_t hkSeek(FileHandle file, int64_t offset, int32_t origin) {
  OpenFile* f = openFile(file);
  if (f == nullptr)
    return -1;
  int64_t base;
  switch (origin) {
    case 0:
      base = 0;
      break;
    case 1:
      base = f->position;
      break;
    case 2: {
      struct stat st;
      if (!f->positioned || fstat(f->fd, &st) != 0)
        return -1;
      base = st.st_size;
      break;
    }
    default:
      return -1;
  }
  int64_t target;
  if (__builtin_add_overflow(base, offset, &target) || target < 0)
    return -1;
  // A stream only goes forward; a file may be positioned anywhere, even past its end.
  if (!f->positioned && target < f->streamed)
    return -1;
  f->position = target;
  return target;
}

extern "C" uint32_t hkRead(FileHandle file, void* buffer, uint32_t count) {
  OpenFile* f = openFile(file);
  if (f == nullptr || (buffer == nullptr && count > 0))
    return 0;
  auto* out = static_cast<unsigned char*>(buffer);
  uint32_t done = f->view ? readPrefix(f, out, count) : 0;
  while (done < count) {
    ssize_t got;
    if (f->positioned) {
      int64_t at;
      if (__builtin_add_overflow(f->position, int64_t{done}, &at))
        break;
      got = pread(f->fd, out + done, chunk(count - done), at);
      if (got < 0 && errno == ESPIPE) {
        becomeStream(f, done);
        continue;
      }
    } else {
      if (done == 0 && !skipStream(f))
        break;
      got = read(f->fd, out + done, chunk(count - done));
    }
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      break;  // end of file, or an error: the count tells
    done += static_cast<uint32_t>(got);
    if (!f->positioned)
      f->streamed += got;
  }
  f->position += done;
  return done;
}

extern "C" uint32_t hkWrite(FileHandle file, const void* buffer, uint32_t count) {
  OpenFile* f = openFile(file);
  // A view is read only, as the open it stands for.
  if (f == nullptr || f->view || (buffer == nullptr && count > 0))
    return 0;
  const auto* in = static_cast<const unsigned char*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    ssize_t put;
    if (f->positioned) {
      int64_t at;
      if (__builtin_add_overflow(f->position, int64_t{done}, &at))
        break;
      put = pwrite(f->fd, in + done, chunk(count - done), at);
      if (put < 0 && errno == ESPIPE) {
        becomeStream(f, done);
        continue;
      }
    } else {
      if (done == 0 && !padStream(f))
        break;
      put = write(f->fd, in + done, chunk(count - done));
    }
    if (put < 0 && errno == EINTR)
      continue;
    if (put <= 0)
      break;  // a full disk or an error: the count tells
    done += static_cast<uint32_t>(put);
    if (!f->positioned)
      f->streamed += put;
  }
  f->position += done;
  return done;
}
