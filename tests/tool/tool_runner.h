// Runs the built xwdtool as a child process, as a user would, in a scratch
// directory of its own.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "rgb_image.h"
#include "temp_dir.h"

namespace tooltest {

struct ToolRun {
  int exitCode = -1;  // -1: the child did not exit normally
  int signal = 0;     // the signal that ended it, if one did
  bool timedOut = false;
  std::string out;
  std::string err;
  long maxRssKiB = 0;  // the child's peak resident memory, as getrusage reports it
};

struct RunOptions {
  std::string stdinFile;       // empty: no input
  uint64_t fileSizeLimit = 0;  // bytes a file may grow to in the child; 0: no limit
  std::vector<std::pair<std::string, std::string>> environment;  // set in the child
  int stdinFd = -1;   // instead of stdinFile: this descriptor (a pipe's end)
  int stdoutFd = -1;  // instead of a capture file: this descriptor
  // Run as user nobody when the tests run as root: a copy of the tool, its
  // module and libraries in a folder nobody can reach (nobodysTool).
  bool asNobody = false;
  std::string workingDirectory;  // empty: the test's own
  // A child still running then is killed, so that a hang fails its test
  // instead of stalling the suite; no speed is measured by it.
  int timeoutSeconds = 300;
  uint64_t openFileLimit = 0;  // descriptors the child may hold (RLIMIT_NOFILE); 0: as now
};

// The copy of the tool that runs as nobody: bin/xwdtool beside lib/ with
// the module and the build's libraries, in a fresh folder every user can
// reach, made once; "" with *why when none can be made (the test skips).
std::string nobodysTool(std::string* why);
// A fresh folder beside that copy, for the files of a test run as nobody;
// removed with the copy. "" with *why as for nobodysTool.
std::string nobodysFolder(std::string* why);

// The tool's arguments after its name.
ToolRun runTool(const std::vector<std::string>& args, const RunOptions& options = {});

// A tool started in the background, for tests that signal it or feed it.
struct RunningTool {
  pid_t pid = -1;
  std::unique_ptr<testsupport::TempDir> capture;
  int timeoutSeconds = 300;
};
RunningTool startTool(const std::vector<std::string>& args, const RunOptions& options = {});
// Waits for it to end and collects what it printed.
ToolRun finishTool(RunningTool* tool);
// Where the child's open descriptors lead (readlink of /proc/PID/fd/N), and
// the descriptors' own paths under /proc, in the same order.
std::vector<std::pair<std::string, std::string>> openFiles(pid_t pid);
// Polls openFiles until one leads to a path starting with prefix, or the
// child ends; the /proc path of that descriptor, or "" if none came.
std::string waitForOpenFile(pid_t pid, const std::string& prefix);

// A fresh directory, removed with what it holds when the object goes.
using ScratchDir = testsupport::TempDir;
using testsupport::readFile;
using testsupport::writeFile;

xwdpicture::RgbImage makeRgb(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels);
// "(r, g, b) at (x, y)" for the first pixel that differs, or "" when equal.
std::string firstDifference(const xwdpicture::RgbImage& have, const xwdpicture::RgbImage& want);

}  // namespace tooltest
