#include "tool_runner.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace tooltest {

namespace {

std::string slurp(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// In the child, between fork and exec: only what is safe there.
[[noreturn]] void becomeTool(char** argv, const RunOptions& options, const std::string& outPath,
                             const std::string& errPath) {
  const int in =
      options.stdinFd >= 0
          ? options.stdinFd
          : open(options.stdinFile.empty() ? "/dev/null" : options.stdinFile.c_str(), O_RDONLY);
  const int out = options.stdoutFd >= 0 ? options.stdoutFd
                                        : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (in < 0 || out < 0 || err < 0)
    _exit(127);
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  // The tool gets the default dispositions and mask a shell would give it.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ})
    signal(s, SIG_DFL);
  for (const auto& [name, value] : options.environment)
    setenv(name.c_str(), value.c_str(), 1);
  if (options.fileSizeLimit != 0) {
    struct rlimit limit {
      options.fileSizeLimit, options.fileSizeLimit
    };
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0)
    _exit(127);
  if (options.asNobody && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
    _exit(126);
  execv(argv[0], argv);
  _exit(127);
}

}  // namespace

RunningTool startTool(const std::vector<std::string>& args, const RunOptions& options) {
  RunningTool tool;
  tool.capture = std::make_unique<testsupport::TempDir>();
  tool.timeoutSeconds = options.timeoutSeconds;
  const std::string outPath = tool.capture->path("out"), errPath = tool.capture->path("err");
  std::vector<std::string> argvStrings{XWDTOOL_PATH};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argvStrings)
    argv.push_back(s.data());
  argv.push_back(nullptr);
  tool.pid = fork();
  if (tool.pid == 0)
    becomeTool(argv.data(), options, outPath, errPath);
  return tool;
}

ToolRun finishTool(RunningTool* tool) {
  ToolRun run;
  int status = 0;
  struct rusage usage {};
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(tool->timeoutSeconds);
  pid_t ended = 0;
  while (tool->pid > 0 && (ended = wait4(tool->pid, &status, WNOHANG, &usage)) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      run.timedOut = true;
      kill(tool->pid, SIGKILL);
      ended = wait4(tool->pid, &status, 0, &usage);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (ended == tool->pid) {
    if (WIFEXITED(status))
      run.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
      run.signal = WTERMSIG(status);
    run.maxRssKiB = usage.ru_maxrss;
  }
  run.out = slurp(tool->capture->path("out"));
  run.err = slurp(tool->capture->path("err"));
  tool->pid = -1;
  return run;
}

ToolRun runTool(const std::vector<std::string>& args, const RunOptions& options) {
  RunningTool tool = startTool(args, options);
  return finishTool(&tool);
}

std::vector<std::pair<std::string, std::string>> openFiles(pid_t pid) {
  std::vector<std::pair<std::string, std::string>> files;
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr)
    return files;
  while (dirent* entry = readdir(listing)) {
    if (entry->d_name[0] == '.')
      continue;
    const std::string link = folder + "/" + entry->d_name;
    char target[4096];
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    if (length > 0)
      files.emplace_back(std::string(target, size_t(length)), link);
  }
  closedir(listing);
  return files;
}

std::string waitForOpenFile(pid_t pid, const std::string& prefix) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const auto& [target, link] : openFiles(pid))
      if (target.rfind(prefix, 0) == 0)
        return link;
    siginfo_t info{};
    if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
      return "";  // ended: left for finishTool to collect
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return "";
}

xwdpicture::RgbImage makeRgb(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels) {
  xwdpicture::RgbImage image{width, height, {}};
  for (uint32_t p : pixels) {
    image.rgb.push_back(uint8_t(p >> 16));
    image.rgb.push_back(uint8_t(p >> 8));
    image.rgb.push_back(uint8_t(p));
  }
  return image;
}

std::string firstDifference(const xwdpicture::RgbImage& have, const xwdpicture::RgbImage& want) {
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
