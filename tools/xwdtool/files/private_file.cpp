#include "private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace xwdtool {

Status procFdPath(int fd, std::string* path) {
  const std::string candidate = "/proc/self/fd/" + std::to_string(fd);
  struct stat viaProc, viaFd;
  if (stat(candidate.c_str(), &viaProc) != 0 || fstat(fd, &viaFd) != 0 ||
      viaProc.st_dev != viaFd.st_dev || viaProc.st_ino != viaFd.st_ino)
    return statusSystemError;
  *path = candidate;
  return statusOk;
}

Status randomName(const std::string& prefix, std::string* name) {
  std::random_device seed;
  std::mt19937_64 random((uint64_t(seed()) << 32) ^ seed() ^ uint64_t(getpid()));
  char suffix[20];
  std::snprintf(suffix, sizeof suffix, "%012llx",
                static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
  *name = prefix + suffix;
  return statusOk;
}

Status privateFileCreate(CleanupRegistry* registry, const std::string& directory,
                         const std::string& prefix, bool unnamed, PrivateFile* file, int* error) {
  PrivateFile made;
  if (unnamed) {
    made.fd = open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (made.fd >= 0 && procFdPath(made.fd, &made.openPath) == statusOk) {
      // Exactly 0600 whatever the umask: the owner reopens it to write.
      fchmod(made.fd, 0600);
      *file = made;
      return statusOk;
    }
    // Only a file system or kernel without O_TMPFILE falls back; a missing
    // or unwritable directory is the caller's failure.
    const int why = made.fd >= 0 ? 0 : errno;
    if (made.fd >= 0)
      close(made.fd);
    made.fd = -1;
    if (why != 0 && why != EOPNOTSUPP && why != EISDIR && why != EINVAL) {
      *error = why;
      return statusCreateFailed;
    }
  }
  const std::string base =
      directory.empty() || directory.back() == '/' ? directory : directory + "/";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name;
    randomName(base + prefix, &name);
    int why = 0;
    if (cleanupCreate(registry, name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600, &made.fd,
                      &why) == statusOk) {
      fchmod(made.fd, 0600);
      made.name = made.openPath = name;
      *file = made;
      return statusOk;
    }
    if (why != EEXIST) {
      *error = why;
      return statusCreateFailed;
    }
  }
  *error = EEXIST;
  return statusCreateFailed;
}

Status privateFileDiscard(CleanupRegistry* registry, PrivateFile* file) {
  if (file->fd >= 0)
    close(file->fd);
  if (!file->name.empty())
    cleanupRemove(registry, file->name);
  *file = PrivateFile{};
  return statusOk;
}

}  // namespace xwdtool
