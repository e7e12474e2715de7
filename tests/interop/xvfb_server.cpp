/*
 * Starts an Xvfb child and learns its display through a pipe whose write end the child receives as
 * descriptor 3. The constructor blocks until a line of digits arrives, the pipe closes or a wait
 * times out, then records either a display or a failure. Only success leaves both pid_ and
 * display_ set, and the destructor stops a child that is still recorded.
 */
#include "xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "peer_programs.h"

namespace interop {

namespace {

constexpr int startTimeoutMs = 20000;

// The display number the server writes once it accepts connections.
std::string readDisplayNumber(int fd) {
  std::string text;
  char c = 0;
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    // The timeout restarts for each byte, so it bounds the silence between bytes, not the whole
    // wait.
    const int polled = poll(&ready, 1, startTimeoutMs);
    if (polled < 0 && errno == EINTR)
      continue;
    if (polled <= 0)
      return "";
    const ssize_t got = read(fd, &c, 1);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0 || c == '\n')
      break;
    if (c < '0' || c > '9')
      return "";
    text += c;
  }
  return text;
}

}  // namespace

XvfbServer::XvfbServer(const XvfbScreen& screen) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    failure_ = "no pipe";
    return;
  }
  // Above the standard descriptors, so that the child's dup2 to 3 is a
  // real copy that drops close-on-exec.
  const int writeEnd = fcntl(fds[1], F_DUPFD_CLOEXEC, 10);
  close(fds[1]);
  Invocation invocation;
  invocation.argv = {"Xvfb",
                     "-displayfd",
                     "3",
                     "-nolisten",
                     "tcp",
                     "-noreset",
                     "-screen",
                     "0",
                     std::to_string(screen.width) + "x" + std::to_string(screen.height) + "x" +
                         std::to_string(screen.depth)};
  if (screen.visualClass >= 0) {
    invocation.argv.push_back("-cc");
    invocation.argv.push_back(std::to_string(screen.visualClass));
  }
  invocation.passFd = writeEnd;
  pid_ = writeEnd >= 0 ? startProcess(invocation) : 0;
  // The parent's copy must go before the read: while it stays open, a child that exits early never
  // produces end of file.
  if (writeEnd >= 0)
    close(writeEnd);
  if (pid_ == 0) {
    failure_ = "cannot start Xvfb";
    close(fds[0]);
    return;
  }
  const std::string number = readDisplayNumber(fds[0]);
  close(fds[0]);
  if (number.empty()) {
    failure_ = "Xvfb reported no display";
    stopProcess(pid_);
    pid_ = 0;
    return;
  }
  display_ = ":" + number;
}

XvfbServer::~XvfbServer() {
  if (pid_ > 0)
    stopProcess(pid_);
}

}  // namespace interop
