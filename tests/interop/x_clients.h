// X clients run against a test's own server: finding windows and visuals,
// dumping windows with xwd, and xwud showing a file so that the server's own
// reading of it can be dumped back.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "peer_images.h"
#include "peer_programs.h"
#include "xvfb_server.h"

namespace interop {

// The id ("0x...") of the first window whose name begins with `name`, as
// xwininfo -root -tree lists it; "" when there is none.
std::string windowId(const std::string& display, const std::string& name, const TempDir& scratch);
// Until the window named `name` is mapped (the server paints border and
// background as it maps); false when it never is.
bool waitViewable(const std::string& display, const std::string& name, const TempDir& scratch);

struct VisualInfo {
  std::string id;  // "0x..."
  int visualClass = -1;
  int depth = 0;
};
// Every visual of screen 0, from xdpyinfo.
std::vector<VisualInfo> screenVisuals(const std::string& display, const TempDir& scratch);

// xwd with `options` into `out`; "" or its complaint.
std::string runXwd(const std::string& display, const std::vector<std::string>& options,
                   const std::string& out);

// A running xwud, stopped with stopProcess.
struct Viewer {
  pid_t pid = 0;
  std::string window;  // its window's id once mapped
  std::string error;   // what xwud said when it gave up, or why it is not shown
};
// Shows `file` at (x, y), in `visual` (a class name or an id) when one is
// named, and waits until its window is mapped.
Viewer startXwud(const std::string& display, const std::string& file, int x, int y,
                 const std::string& visual, const TempDir& scratch);
// Dumps the viewer's window until two dumps agree (xwud paints when the
// server exposes the window) and reads the dump with the tool.
ReadResult captureViewer(const std::string& display, const Viewer& viewer, const TempDir& scratch);

// The X server as the oracle for a file: xwud shows it on `server`, its
// window is dumped, and the dump is read by the tool. Empty with xwud's
// complaint when xwud refuses the file.
ReadResult showWithXwud(const XvfbServer& server, const std::string& file, const TempDir& scratch);

}  // namespace interop
