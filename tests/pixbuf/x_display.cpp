/*
 * Launches Xvfb with a pipe for its display number, waits for the digits and turns them into the
 * ":N" name of the record. The child gets the write end and the parent closes its own copies, so a
 * server that exits early ends the wait. After a failed launch the record's pid is 0; after a good
 * one its destructor stops the process.
 */
#include "x_display.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "child_process.h"

namespace pixbuftest {

namespace {

// The number the server writes on the descriptor once it takes clients.
std::string reportedNumber(int fd) {
  std::string number;
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    // The 30 seconds cover one wait for one byte, and an interrupting signal starts them afresh. A
    // timeout or end of file before the first digit gives "", which the caller takes as failure.
    const int polled = poll(&ready, 1, 30000);
    if (polled < 0 && errno == EINTR)
      continue;
    char c = 0;
    if (polled <= 0 || read(fd, &c, 1) != 1 || c == '\n')
      return number;
    if (c < '0' || c > '9')
      return "";
    number += c;
  }
}

}  // namespace

XDisplay::~XDisplay() {
  stopCommand(pid);
}

bool startXDisplay(int width, int height, int depth, XDisplay* display) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    display->failure = "no pipe";
    return false;
  }
  // Above 3, so that the child's dup2 to 3 is a real copy without close-on-exec.
  const int writeEnd = fcntl(fds[1], F_DUPFD_CLOEXEC, 10);
  close(fds[1]);
  Command command{
      {"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-noreset", "-screen", "0",
       std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth)}};
  command.passFd = writeEnd;
  display->pid = writeEnd >= 0 ? startCommand(command, "") : 0;
  // This must come before the read: while the parent holds a write end, the pipe never reports end
  // of file, and a dead server would cost the full timeout.
  if (writeEnd >= 0)
    close(writeEnd);
  const std::string number = display->pid > 0 ? reportedNumber(fds[0]) : "";
  close(fds[0]);
  if (number.empty()) {
    display->failure = display->pid > 0 ? "Xvfb reported no display" : "cannot start Xvfb";
    stopCommand(display->pid);
    display->pid = 0;
    return false;
  }
  display->name = ":" + number;
  return true;
}

}  // namespace pixbuftest
