#include "safe_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace xwdtool {

namespace {

std::string temporaryDirectory() {
  const char* chosen = std::getenv("TMPDIR");
  return chosen != nullptr && *chosen != '\0' ? chosen : P_tmpdir;
}

// A new file named prefix + random suffix, created exclusively with mode
// less the umask.
int createUnique(const std::string& prefix, mode_t mode, std::string* path) {
  std::random_device seed;
  std::mt19937_64 random((uint64_t(seed()) << 32) ^ seed() ^ uint64_t(getpid()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[20];
    std::snprintf(suffix, sizeof suffix, "%012llx",
                  (unsigned long long)(random() & 0xFFFFFFFFFFFFull));
    const std::string candidate = prefix + suffix;
    int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      *path = candidate;
      return fd;
    }
    if (errno != EEXIST)
      return -1;
  }
  errno = EEXIST;
  return -1;
}

bool writeAll(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    const ssize_t put = write(fd, bytes, count);
    if (put < 0 && errno == EINTR)
      continue;
    if (put <= 0)
      return false;
    bytes += put;
    count -= size_t(put);
  }
  return true;
}

// Copies from one descriptor to another until the end; false on any failure.
bool copyAll(int from, int to) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return false;
    if (got == 0)
      return true;
    if (!writeAll(to, buffer, size_t(got)))
      return false;
  }
}

}  // namespace

Status safeOutputBegin(const std::string& target, SafeOutput* output) {
  SafeOutput made;
  made.target = target;
  std::string prefix;
  struct stat existing;
  const bool exists = target != "-" && stat(target.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) {
    output->error = EISDIR;
    return statusCreateFailed;
  }
  if (target == "-") {
    prefix = temporaryDirectory() + "/xwdtool-out-";
  } else {
    const size_t slash = target.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    prefix = (slash == std::string::npos ? std::string() : directory) + "." + name + ".part-";
  }
  // 0666 less the umask: the mode an ordinary new file gets.
  const int fd = createUnique(prefix, 0666, &made.temporary);
  if (fd < 0) {
    output->error = errno;
    return statusCreateFailed;
  }
  // A file being replaced keeps its permissions.
  if (exists)
    fchmod(fd, existing.st_mode & 07777);
  close(fd);
  *output = made;
  return statusOk;
}

Status safeOutputCommit(SafeOutput* output) {
  Status status = statusOk;
  const int fd = open(output->temporary.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    output->error = errno;
    status = statusWriteFailed;
  } else if (output->target == "-") {
    if (!copyAll(fd, STDOUT_FILENO)) {
      output->error = errno;
      status = statusWriteFailed;
    }
    close(fd);
  } else {
    // On disk before the rename, so that a crash cannot leave an empty target.
    if (fsync(fd) != 0) {
      output->error = errno;
      status = statusWriteFailed;
    }
    close(fd);
    if (status == statusOk && rename(output->temporary.c_str(), output->target.c_str()) != 0) {
      output->error = errno;
      status = statusWriteFailed;
    }
    if (status == statusOk)
      return status;
  }
  unlink(output->temporary.c_str());
  return status;
}

Status safeOutputAbandon(SafeOutput* output) {
  if (!output->temporary.empty())
    unlink(output->temporary.c_str());
  return statusOk;
}

Status spoolStandardInput(std::string* path, int* error) {
  std::string made;
  // Someone else's data: readable by its owner only.
  const int fd = createUnique(temporaryDirectory() + "/xwdtool-in-", 0600, &made);
  if (fd < 0) {
    *error = errno;
    return statusCreateFailed;
  }
  const bool copied = copyAll(STDIN_FILENO, fd);
  const int copyError = errno;
  if (close(fd) != 0 || !copied) {
    *error = copied ? errno : copyError;
    unlink(made.c_str());
    return statusReadFailed;
  }
  *path = made;
  return statusOk;
}

}  // namespace xwdtool
