#include "input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "descriptor_io.h"
#include "system_reason.h"
#include "text_escape.h"

namespace xwdtool {

namespace {

// Copies the stream to its end into the spool; false with errno and which
// side failed.
bool copyStream(int from, int to, bool* readSide) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = readSome(from, buffer, sizeof buffer);
    if (got < 0) {
      *readSide = true;
      return false;
    }
    if (got == 0)
      return true;
    if (!writeAll(to, buffer, size_t(got))) {
      *readSide = false;
      return false;
    }
  }
}

Status fail(InputFile* input, const char* what, int error, Status status, std::string* message) {
  input->error = error;
  *message = input->shown + ": " + what + ": " + systemReason(error);
  return status;
}

// The input's descriptor: standard input's own copy, or the file opened.
int openInput(const std::string& name) {
  if (name == "-")
    return fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
  int fd = -1;
  do {
    fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Standard input redirected from a file is read where it stands, unless
// part of it was read already (the rest is then a stream like any other)
// or there is no /proc to reach it by.
bool readInPlace(const std::string& name, int fd, const struct stat& st) {
  std::string procPath;
  return S_ISREG(st.st_mode) &&
         (name != "-" || (procFdPath(fd, &procPath) == statusOk && lseek(fd, 0, SEEK_CUR) == 0));
}

}  // namespace

Status inputGlance(const std::string& name, InputGlance* glance, int* error, std::string* message) {
  *glance = InputGlance{};
  *error = 0;
  const std::string shown = name == "-" ? "standard input" : shownName(name);
  const int fd = openInput(name);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    *error = fd < 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : errno;
    if (fd >= 0)
      close(fd);
    *message = shown + ": cannot open: " + systemReason(*error);
    return statusOpenFailed;
  }
  glance->device = st.st_dev;
  glance->inode = st.st_ino;
  unsigned char bytes[8] = {};
  size_t got = 0;
  if (readInPlace(name, fd, st)) {
    const ssize_t n = readSome(fd, bytes, sizeof bytes, 0);
    got = n > 0 ? size_t(n) : 0;  // a failed read is told in its turn
  } else {
    // A stream gives its first bytes once: they are kept for its copy.
    while (got < sizeof bytes) {
      const ssize_t n = readSome(fd, bytes + got, sizeof bytes - got);
      if (n < 0) {
        *error = errno;
        close(fd);
        *message = shown + ": cannot read: " + systemReason(*error);
        return statusReadFailed;
      }
      if (n == 0)
        break;
      got += size_t(n);
    }
    glance->head.assign(reinterpret_cast<const char*>(bytes), got);
    if (name != "-") {
      glance->streamFd = fd;
      glance->kind = kindFromBytes(bytes, got);
      return statusOk;
    }
  }
  close(fd);
  glance->kind = kindFromBytes(bytes, got);
  return statusOk;
}

Status inputOpen(RunContext* context, const std::string& name, InputFile* input,
                 std::string* message, const std::string& head, int streamFd) {
  *input = InputFile{};
  input->name = name;
  input->shown = name == "-" ? "standard input" : shownName(name);
  InputFile made = *input;
  const int fd = streamFd >= 0 ? streamFd : openInput(name);
  if (fd < 0)
    return fail(input, "cannot open", errno, statusOpenFailed, message);
  struct stat st;
  if (fstat(fd, &st) != 0) {
    const int error = errno;
    close(fd);
    return fail(input, "cannot open", error, statusOpenFailed, message);
  }
  if (S_ISDIR(st.st_mode)) {
    close(fd);
    return fail(input, "cannot open", EISDIR, statusOpenFailed, message);
  }
  made.device = st.st_dev;
  made.inode = st.st_ino;
  std::string procPath;
  const bool reachable = procFdPath(fd, &procPath) == statusOk;
  if (head.empty() && readInPlace(name, fd, st)) {
    made.fd = fd;
    made.size = uint64_t(st.st_size);
    made.openPath = reachable ? procPath : name;  // no /proc: the name is all there is
    *input = made;
    return statusOk;
  }
  // A stream can be read only once, and the readers need to seek.
  int error = 0;
  Status status = privateFileCreate(&context->cleanup, context->temporaryDirectory, "xwdtool-in-",
                                    context->unnamedFiles, &made.spool, &error);
  if (status != statusOk) {
    close(fd);
    input->error = error;
    *message = made.shown + ": cannot make a temporary copy in " +
               shownName(context->temporaryDirectory) + ": " + systemReason(error);
    return status;
  }
  bool readSide = false;
  const bool copied =
      writeAll(made.spool.fd, head.data(), head.size()) && copyStream(fd, made.spool.fd, &readSide);
  error = errno;
  close(fd);
  if (!copied) {
    privateFileDiscard(&context->cleanup, &made.spool);
    if (readSide)
      return fail(input, "cannot read", error, statusReadFailed, message);
    input->error = error;
    *message = made.shown + ": cannot make a temporary copy in " +
               shownName(context->temporaryDirectory) + ": " + systemReason(error);
    return statusWriteFailed;
  }
  made.fd = made.spool.fd;
  made.openPath = made.spool.openPath;
  made.size = uint64_t(lseek(made.fd, 0, SEEK_CUR));
  *input = made;
  return statusOk;
}

Status inputClose(RunContext* context, InputFile* input) {
  if (!input->spool.openPath.empty()) {
    privateFileDiscard(&context->cleanup, &input->spool);
  } else if (input->fd >= 0) {
    close(input->fd);
  }
  input->fd = -1;
  return statusOk;
}

Status inputKind(const InputFile& input, ImageKind* kind) {
  unsigned char bytes[8] = {};
  const ssize_t got = readSome(input.fd, bytes, sizeof bytes, 0);
  *kind = kindFromBytes(bytes, got > 0 ? size_t(got) : 0);
  return got < 0 ? statusReadFailed : statusOk;
}

}  // namespace xwdtool
