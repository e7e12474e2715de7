// Runs the built xwdtool as a child process, as a user would, in a scratch
// directory of its own.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "rgb_image.h"
#include "temp_dir.h"

namespace tooltest {

struct ToolRun {
  int exitCode = -1;  // -1: the child did not exit normally
  std::string out;
  std::string err;
};

struct RunOptions {
  std::string stdinFile;       // empty: no input
  uint64_t fileSizeLimit = 0;  // bytes a file may grow to in the child; 0: no limit
  std::vector<std::pair<std::string, std::string>> environment;  // set in the child
};

// The tool's arguments after its name.
ToolRun runTool(const std::vector<std::string>& args, const RunOptions& options = {});

// A fresh directory, removed with what it holds when the object goes.
using ScratchDir = testsupport::TempDir;
using testsupport::readFile;
using testsupport::writeFile;

xwdtool::RgbImage makeRgb(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels);
// "(r, g, b) at (x, y)" for the first pixel that differs, or "" when equal.
std::string firstDifference(const xwdtool::RgbImage& have, const xwdtool::RgbImage& want);

}  // namespace tooltest
