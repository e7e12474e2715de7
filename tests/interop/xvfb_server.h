// A virtual X server of one screen, started on a display no one else uses
// (the server picks it and reports it) and stopped by its process id.
#pragma once

#include <sys/types.h>

#include <string>

namespace interop {

struct XvfbScreen {
  int width = 64;
  int height = 48;
  int depth = 24;
  int visualClass = -1;  // -1: the server's default for the depth; else -cc N
};

class XvfbServer {
 public:
  explicit XvfbServer(const XvfbScreen& screen);
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;
  bool running() const { return pid_ > 0 && !display_.empty(); }
  const std::string& display() const { return display_; }  // ":N"
  const std::string& failure() const { return failure_; }

 private:
  pid_t pid_ = 0;
  std::string display_;
  std::string failure_;
};

}  // namespace interop
