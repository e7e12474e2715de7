#include "tool_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace tooltest {

namespace {

std::string slurp(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

ToolRun runTool(const std::vector<std::string>& args, const RunOptions& options) {
  ScratchDir capture;
  const std::string outPath = capture.path("out"), errPath = capture.path("err");
  std::vector<std::string> argvStrings{XWDTOOL_PATH};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argvStrings)
    argv.push_back(s.data());
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child == 0) {
    const int in =
        open(options.stdinFile.empty() ? "/dev/null" : options.stdinFile.c_str(), O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0)
      _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (const auto& [name, value] : options.environment)
      setenv(name.c_str(), value.c_str(), 1);
    if (options.fileSizeLimit != 0) {
      // A write past the limit then fails with EFBIG instead of a signal.
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit {
        options.fileSizeLimit, options.fileSizeLimit
      };
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  ToolRun run;
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
    run.exitCode = WEXITSTATUS(status);
  run.out = slurp(outPath);
  run.err = slurp(errPath);
  return run;
}

xwdtool::RgbImage makeRgb(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels) {
  xwdtool::RgbImage image{width, height, {}};
  for (uint32_t p : pixels) {
    image.rgb.push_back(uint8_t(p >> 16));
    image.rgb.push_back(uint8_t(p >> 8));
    image.rgb.push_back(uint8_t(p));
  }
  return image;
}

std::string firstDifference(const xwdtool::RgbImage& have, const xwdtool::RgbImage& want) {
  std::ostringstream text;
  if (have.width != want.width || have.height != want.height ||
      have.rgb.size() != want.rgb.size()) {
    text << "size " << have.width << " x " << have.height << ", want " << want.width << " x "
         << want.height;
    return text.str();
  }
  for (size_t p = 0; p * 3 < have.rgb.size(); ++p) {
    const uint8_t* a = &have.rgb[p * 3];
    const uint8_t* b = &want.rgb[p * 3];
    if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) {
      text << "pixel (" << p % have.width << ", " << p / have.width << ") is (" << int(a[0]) << ", "
           << int(a[1]) << ", " << int(a[2]) << "), want (" << int(b[0]) << ", " << int(b[1])
           << ", " << int(b[2]) << ")";
      return text.str();
    }
  }
  return "";
}

}  // namespace tooltest
