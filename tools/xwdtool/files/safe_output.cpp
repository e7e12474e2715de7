#include "safe_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <system_error>

#include "descriptor_io.h"
#include "system_reason.h"

namespace xwdtool {

namespace {

// The file from its start onto standard output; false with errno.
bool copyToStandardOutput(int from) {
  char buffer[65536];
  for (off_t at = 0;;) {
    const ssize_t got = readSome(from, buffer, sizeof buffer, at);
    if (got < 0)
      return false;
    if (got == 0)
      return true;
    if (!writeAll(STDOUT_FILENO, buffer, size_t(got)))
      return false;
    at += got;
  }
}

void splitPath(const std::string& path, std::string* directory, std::string* name) {
  const size_t slash = path.rfind('/');
  *directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  *name = slash == std::string::npos ? path : path.substr(slash + 1);
}

Status failCreate(SafeOutput* output, int error, const char* reason = "") {
  output->error = error;
  output->reason = reason;
  return statusCreateFailed;
}

// Everything from the pipe onto the stream; after the stream's first
// failure (a reader gone: EPIPE) the rest is read and dropped, so that the
// writer is never left blocked on a full pipe.
void copyStream(int from, int to, int* error) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = readSome(from, buffer, sizeof buffer);
    if (got <= 0)
      return;
    if (*error == 0 && !writeAll(to, buffer, size_t(got)))
      *error = errno;
  }
}

// The pipe the writer writes into and the thread that copies it to fd.
Status beginStream(SafeOutput* output, int fd) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0)
    return failCreate(output, errno);
  fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);  // fewer switches between the two threads
  if (procFdPath(ends[1], &output->writePath) != statusOk) {
    close(ends[0]);
    close(ends[1]);
    return statusSystemError;
  }
  output->way = SafeOutput::Way::stream;
  output->streamFd = fd;
  output->pipeIn = ends[1];
  try {
    output->copier = std::thread([output, from = ends[0]] {
      copyStream(from, output->streamFd, &output->copyError);
      close(from);
    });
  } catch (const std::system_error&) {
    close(ends[0]);
    close(ends[1]);
    output->pipeIn = -1;
    return failCreate(output, EAGAIN);
  }
  return statusOk;
}

// Ends the copy: the writer has closed its end; once this one is closed the
// copier reads the end of the pipe.
Status endStream(SafeOutput* output) {
  if (output->pipeIn >= 0)
    close(output->pipeIn);
  output->pipeIn = -1;
  if (output->copier.joinable())
    output->copier.join();
  if (output->streamFd > STDOUT_FILENO)
    close(output->streamFd);
  output->streamFd = -1;
  return statusOk;
}

Status beginStandardOutput(RunContext* context, SafeOutput* output) {
  struct stat st;
  if (fstat(STDOUT_FILENO, &st) != 0)
    return failCreate(output, errno);
  // A pipe, terminal, socket or device takes the bytes as they come.
  if (!S_ISREG(st.st_mode)) {
    const Status status = beginStream(output, STDOUT_FILENO);
    if (status != statusSystemError)
      return status;
  }
  output->way = SafeOutput::Way::copyToStandardOutput;
  int error = 0;
  if (privateFileCreate(&context->cleanup, context->temporaryDirectory, "xwdtool-out-",
                        context->unnamedFiles, &output->file, &error) != statusOk)
    return failCreate(output, error);
  output->writePath = output->file.openPath;
  return statusOk;
}

// Links the unnamed file in under its destination's name; over an existing
// file through a hidden name renamed into place, as linkat cannot replace.
Status linkIntoPlace(RunContext* context, SafeOutput* output) {
  if (!output->existed) {
    if (linkat(AT_FDCWD, output->file.openPath.c_str(), AT_FDCWD, output->destination.c_str(),
               AT_SYMLINK_FOLLOW) == 0)
      return statusOk;
    if (errno != EEXIST) {
      output->error = errno;
      return statusWriteFailed;
    }
  }
  std::string directory, name;
  splitPath(output->destination, &directory, &name);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string hidden;
    randomName(directory + "/." + name + ".part-", &hidden);
    int error = 0;
    if (cleanupLink(&context->cleanup, output->file.openPath, hidden, &error) != statusOk) {
      if (error == EEXIST)
        continue;
      output->error = error;
      return statusWriteFailed;
    }
    if (cleanupRename(&context->cleanup, hidden, output->destination, &output->error) == statusOk)
      return statusOk;
    cleanupRemove(&context->cleanup, hidden);
    return statusWriteFailed;
  }
  output->error = EEXIST;
  return statusWriteFailed;
}

// A replaced file's owner and group go to the file replacing it, as cp
// keeps them; where the system refuses (only root may give a file away),
// the file is still put in place, and the warning says why.
void keepOwner(SafeOutput* output) {
  struct stat st;
  if (!output->existed || fstat(output->file.fd, &st) != 0 ||
      (st.st_uid == output->owner && st.st_gid == output->group))
    return;
  if (fchown(output->file.fd, output->owner, output->group) == 0)
    return;
  const int error = errno;
  output->warnings.push_back("cannot keep the replaced file's owner and group (" +
                             std::to_string(output->owner) + ":" + std::to_string(output->group) +
                             "): " + systemReason(error));
}

}  // namespace

Status safeOutputBegin(RunContext* context, const std::string& target, SafeOutput* output) {
  *output = SafeOutput{};
  output->target = target;
  if (target == "-")
    return beginStandardOutput(context, output);

  output->destination = target;
  struct stat st;
  if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    if (realpath(target.c_str(), resolved) == nullptr)
      return errno == ENOENT ? failCreate(output, 0, "not writing through a dangling symbolic link")
                             : failCreate(output, errno);
    output->destination = resolved;
  }
  if (stat(output->destination.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode))
      return failCreate(output, EISDIR);
    if (!S_ISREG(st.st_mode)) {
      // A device or FIFO is written, never replaced; a FIFO waits here for
      // its reader, as for any writer.
      int fd = -1;
      do {
        fd = open(output->destination.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
      } while (fd < 0 && errno == EINTR);
      if (fd < 0)
        return failCreate(output, errno);
      const Status status = beginStream(output, fd);
      if (status == statusSystemError) {
        close(fd);  // no /proc: the writer opens the device itself
        output->way = SafeOutput::Way::stream;
        output->writePath = output->destination;
        return statusOk;
      }
      if (status != statusOk)
        close(fd);
      return status;
    }
    output->existed = true;
    output->mode = st.st_mode & 07777;
    output->owner = st.st_uid;
    output->group = st.st_gid;
  } else if (errno != ENOENT) {
    return failCreate(output, errno);
  } else {
    output->mode = context->newFileMode;
  }
  std::string directory, name;
  splitPath(output->destination, &directory, &name);
  int error = 0;
  if (privateFileCreate(&context->cleanup, directory, "." + name + ".part-", context->unnamedFiles,
                        &output->file, &error) != statusOk)
    return failCreate(output, error);
  output->writePath = output->file.openPath;
  return statusOk;
}

Status safeOutputCommit(RunContext* context, SafeOutput* output) {
  Status status = statusOk;
  switch (output->way) {
    case SafeOutput::Way::stream:
      endStream(output);
      output->error = output->copyError;
      return output->copyError == 0 ? statusOk : statusWriteFailed;
    case SafeOutput::Way::copyToStandardOutput:
      if (!copyToStandardOutput(output->file.fd)) {
        output->error = errno;
        status = statusWriteFailed;
      }
      privateFileDiscard(&context->cleanup, &output->file);
      return status;
    case SafeOutput::Way::replace:
      break;
  }
  keepOwner(output);
  // On disk before it is in place, so that a crash cannot leave an empty
  // destination; the mode set only now, so that no one reads it half-made
  // (and after the owner, whose change would drop set-user-ID bits).
  if (fsync(output->file.fd) != 0 || fchmod(output->file.fd, output->mode) != 0) {
    output->error = errno;
    status = statusWriteFailed;
  }
  if (status == statusOk && output->file.name.empty()) {
    status = linkIntoPlace(context, output);
  } else if (status == statusOk) {
    status =
        cleanupRename(&context->cleanup, output->file.name, output->destination, &output->error);
    if (status == statusOk)
      output->file.name.clear();
  }
  privateFileDiscard(&context->cleanup, &output->file);
  return status;
}

Status safeOutputAbandon(RunContext* context, SafeOutput* output) {
  endStream(output);
  privateFileDiscard(&context->cleanup, &output->file);
  return statusOk;
}

}  // namespace xwdtool
