// A virtual X screen for the tests that need one: Xvfb picks a free display
// and reports it (-displayfd), takes no TCP connections and never resets
// between clients, and is stopped by its process id when the record goes.
#pragma once

#include <sys/types.h>

#include <string>

namespace pixbuftest {

struct XDisplay {
  XDisplay() = default;
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;
  ~XDisplay();
  pid_t pid = 0;
  std::string name;     // ":N"
  std::string failure;  // why it did not start
};

// Starts a screen of width x height x depth into `display`.
bool startXDisplay(int width, int height, int depth, XDisplay* display);

}  // namespace pixbuftest
