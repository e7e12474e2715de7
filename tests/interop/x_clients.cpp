/*
 * Drives X command-line clients on a given display and learns about windows and visuals by parsing
 * the text they print. Showing a file starts xwud, polls the window tree until a new window stands
 * at the requested place, dumps that window with xwd until its pixels hold still, and returns the
 * decoded dump. Failures travel as empty ids or error strings, and a viewer whose pid is not 0 is
 * still the caller's to stop.
 */
#include "x_clients.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace interop {

namespace {

constexpr int pollMicroseconds = 25000;
// 400 sleeps of 25 ms make the 10 seconds; the time taken by the programs run in each round comes
// on top.
constexpr int pollAttempts = 400;  // 10 seconds, for a loaded machine

std::string slurp(const std::string& path) {
  const std::vector<uint8_t> bytes = testsupport::readFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// A failed xwininfo gives "", which the callers parse as a tree without windows, so a poll simply
// tries again.
std::string windowTree(const std::string& display, const TempDir& scratch) {
  const std::string out = scratch.file("tree.txt");
  if (runProgram({{"xwininfo", "-root", "-tree"}, "", out, display}).exitCode != 0)
    return "";
  return slurp(out);
}

// The ids of the xwud windows whose top left corner is at (x, y).
std::vector<std::string> viewersAt(const std::string& tree, int x, int y) {
  // xwininfo ends a window's line with its absolute corner, after a space. That space keeps "
  // +5+0" from matching "+15+0" or the relative offset joined to the size.
  const std::string place = " +" + std::to_string(x) + "+" + std::to_string(y);
  std::vector<std::string> ids;
  std::istringstream lines(tree);
  std::string line;
  while (std::getline(lines, line)) {
    // The length is tested before the subtraction, which would wrap around on a line shorter than
    // `place`.
    if (line.find("\"xwud") == std::string::npos || line.size() < place.size() ||
        line.compare(line.size() - place.size(), place.size(), place) != 0)
      continue;
    const size_t start = line.find("0x");
    if (start != std::string::npos)
      ids.push_back(line.substr(start, line.find(' ', start) - start));
  }
  return ids;
}

}  // namespace

std::string windowId(const std::string& display, const std::string& name, const TempDir& scratch) {
  std::istringstream lines(windowTree(display, scratch));
  std::string line;
  while (std::getline(lines, line)) {
    // The closing quote is left out of the search, so `name` matches as a prefix, and the first
    // such line in the tree wins.
    const size_t quote = line.find(" \"" + name);
    const size_t start = line.find("0x");
    if (quote != std::string::npos && start != std::string::npos && start < quote)
      return line.substr(start, line.find(' ', start) - start);
  }
  return "";
}

bool waitViewable(const std::string& display, const std::string& name, const TempDir& scratch) {
  const std::string out = scratch.file("xwininfo.txt");
  // xwininfo fails until a window of that name exists, and a window that exists may still be
  // unmapped, so both its exit code and its map state are checked.
  for (int attempt = 0; attempt < pollAttempts; ++attempt) {
    if (runProgram({{"xwininfo", "-name", name}, "", out, display}).exitCode == 0 &&
        slurp(out).find("IsViewable") != std::string::npos)
      return true;
    usleep(pollMicroseconds);
  }
  return false;
}

std::vector<VisualInfo> screenVisuals(const std::string& display, const TempDir& scratch) {
  // The order is that of X's class numbers, so the index found below is the number itself:
  // "TrueColor" gives 4.
  static const char* const classNames[] = {"StaticGray",  "GrayScale", "StaticColor",
                                           "PseudoColor", "TrueColor", "DirectColor"};
  const std::string out = scratch.file("xdpyinfo.txt");
  std::vector<VisualInfo> visuals;
  if (runProgram({{"xdpyinfo"}, "", out, display}).exitCode != 0)
    return visuals;
  // Each visual: "visual id:    0x21", "class:    Name", "depth:    N planes".
  std::istringstream lines(slurp(out));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string first, second, value;
    words >> first >> second;
    // This line opens a record, and the class and depth lines after it fill the last one opened.
    // "default visual id:" begins with another word and opens none.
    if (first == "visual" && second == "id:" && words >> value) {
      visuals.push_back({value, -1, 0});
    } else if (!visuals.empty() && first == "class:") {
      // A class name not in the list leaves visualClass at -1.
      for (int k = 0; k < 6; ++k)
        if (second == classNames[k])
          visuals.back().visualClass = k;
    } else if (!visuals.empty() && first == "depth:") {
      visuals.back().depth = std::atoi(second.c_str());
    }
  }
  return visuals;
}

std::string runXwd(const std::string& display, const std::vector<std::string>& options,
                   const std::string& out) {
  Invocation invocation{{"xwd", "-silent"}, "", "", display};
  invocation.argv.insert(invocation.argv.end(), options.begin(), options.end());
  invocation.argv.insert(invocation.argv.end(), {"-out", out});
  const RunResult run = runProgram(invocation);
  return run.exitCode == 0 ? "" : "xwd: exit " + std::to_string(run.exitCode) + ": " + run.error;
}

Viewer startXwud(const std::string& display, const std::string& file, int x, int y,
                 const std::string& visual, const TempDir& scratch) {
  Viewer viewer;
  // One file of complaints a place, so that several viewers can run at once.
  const std::string errors =
      scratch.file("xwud-" + std::to_string(x) + "-" + std::to_string(y) + ".err");
  Invocation invocation{
      {"xwud", "-in", file, "-geometry", "+" + std::to_string(x) + "+" + std::to_string(y)},
      "",
      "",
      display};
  if (!visual.empty())
    invocation.argv.insert(invocation.argv.end(), {"-vis", visual});
  // A viewer stopped a moment ago may still be listed there.
  const std::vector<std::string> before = viewersAt(windowTree(display, scratch), x, y);
  viewer.pid = startProcess(invocation, errors);
  if (viewer.pid == 0) {
    viewer.error = "cannot start xwud";
    return viewer;
  }
  for (int attempt = 0; attempt < pollAttempts; ++attempt) {
    // processEnded has reaped the child, so pid goes back to 0 and no caller signals a number the
    // system may reuse.
    if (processEnded(viewer.pid)) {
      viewer.pid = 0;
      viewer.error = slurp(errors);
      if (viewer.error.empty())
        viewer.error = "xwud ended without a word";
      return viewer;
    }
    for (const std::string& id : viewersAt(windowTree(display, scratch), x, y))
      if (std::find(before.begin(), before.end(), id) == before.end()) {
        viewer.window = id;
        return viewer;
      }
    usleep(pollMicroseconds);
  }
  // The pid is kept here, as xwud is still running and the caller has to stop it.
  viewer.error = "xwud never mapped its window";
  return viewer;
}

ReadResult captureViewer(const std::string& display, const Viewer& viewer, const TempDir& scratch) {
  ReadResult previous;
  // Without a window there is nothing to dump, so the reason startXwud gave is passed on as the
  // reader's error.
  if (viewer.window.empty()) {
    previous.error = viewer.error;
    return previous;
  }
  // Until the window's pixels have stayed the same over several dumps: one
  // dumped before xwud has painted would show what lay under it.
  constexpr int samePicturesWanted = 4;
  const std::string capture = scratch.file("viewer-" + viewer.window + ".xwd");
  int same = 0;
  for (int attempt = 0; attempt < 80; ++attempt) {
    usleep(2 * pollMicroseconds);
    // A failed dump uses up an attempt but leaves the count and the previous picture as they were.
    if (!runXwd(display, {"-id", viewer.window}, capture).empty())
      continue;
    ReadResult now = readXwd(Reader::module, capture, scratch);
    // Counts equal dumps in a row: pictures A, B, B, B, B give 1, 1, 2, 3, 4 and the fifth is
    // returned. An unreadable dump sets the count back to 1, so empty images never pass for a
    // settled window.
    same = !now.image.rgb.empty() && now.image.rgb == previous.image.rgb ? same + 1 : 1;
    if (same == samePicturesWanted)
      return now;
    previous = std::move(now);
  }
  ReadResult unsettled;
  unsettled.error = "the window never settled";
  return unsettled;
}

ReadResult showWithXwud(const XvfbServer& server, const std::string& file, const TempDir& scratch) {
  const Viewer viewer = startXwud(server.display(), file, 0, 0, "", scratch);
  ReadResult shown = captureViewer(server.display(), viewer, scratch);
  // Stopped only after the capture, since the window goes when its client does. This also covers
  // an xwud that started but never showed a window.
  if (viewer.pid != 0)
    stopProcess(viewer.pid);
  return shown;
}

}  // namespace interop
