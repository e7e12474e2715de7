#include "tool_runner.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace tooltest {

namespace {

// A file that cannot be opened reads as empty, as when standard output went to the caller's
// descriptor and no out file was made.
std::string slurp(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// In the child, between fork and exec: only what is safe there.
[[noreturn]] void becomeTool(char** argv, const RunOptions& options, const std::string& outPath,
                             const std::string& errPath, const std::string& libraryPath) {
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
  if (!libraryPath.empty())
    setenv("LD_LIBRARY_PATH", libraryPath.c_str(), 1);
  if (options.openFileLimit != 0) {
    struct rlimit limit {
      options.openFileLimit, options.openFileLimit
    };
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  if (options.fileSizeLimit != 0) {
    struct rlimit limit {
      options.fileSizeLimit, options.fileSizeLimit
    };
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0)
    _exit(127);
  if (options.asNobody && geteuid() == 0 &&
      (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
    _exit(126);
  execv(argv[0], argv);
  _exit(127);
}

// A folder for nobody's copy: under the temporary folder when nobody can
// pass through it, else under the C library's.
std::string reachableRoot(std::string* why) {
  std::vector<std::string> roots;
  if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && *tmp != '\0')
    roots.push_back(tmp);
  roots.push_back(P_tmpdir);
  for (const std::string& root : roots) {
    std::string folder = root + "/xwdtool-nobody-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr)
      continue;
    chmod(folder.c_str(), 0755);
    // Every folder above must let others through.
    bool open = true;
    for (std::filesystem::path at = folder; at.has_relative_path(); at = at.parent_path()) {
      struct stat st;
      if (stat(at.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0)
        open = false;
      if (at == at.parent_path())
        break;
    }
    if (open)
      return folder;
    std::filesystem::remove_all(folder);
  }
  *why = "no temporary folder that user nobody can enter";
  return "";
}

// Removes nobody's copy when the tests end.
struct NobodysCopy {
  std::string root;
  std::string tool;
  std::string why;
  ~NobodysCopy() {
    if (!root.empty())
      std::filesystem::remove_all(root);
  }
};

}  // namespace

std::string nobodysTool(std::string* why) {
  static NobodysCopy copy = [] {
    NobodysCopy made;
    if (geteuid() != 0) {
      made.why = "needs root, to become user nobody";
      return made;
    }
    made.root = reachableRoot(&made.why);
    if (made.root.empty())
      return made;
    namespace fs = std::filesystem;
    const fs::path built = fs::path(XWDTOOL_PATH);
    const fs::path builtLib = built.parent_path().parent_path() / "lib";
    std::error_code error;
    fs::create_directories(made.root + "/bin", error);
    fs::create_directories(made.root + "/lib", error);
    // The tool loads the module from ../lib; its own libraries (ldd: the
    // picture library and the host kernel) are the build's shared ones.
    fs::copy_file(built, made.root + "/bin/xwdtool", error);
    for (const auto& entry : fs::directory_iterator(builtLib, error))
      if (entry.path().extension() == ".so")
        fs::copy_file(entry.path(), made.root + "/lib/" + entry.path().filename().string(), error);
    if (error) {
      made.why = "cannot copy the tool: " + error.message();
      return made;
    }
    for (const char* folder : {"", "/bin", "/lib"})
      chmod((made.root + folder).c_str(), 0755);
    made.tool = made.root + "/bin/xwdtool";
    return made;
  }();
  if (copy.tool.empty())
    *why = copy.why;
  return copy.tool;
}

std::string nobodysFolder(std::string* why) {
  const std::string tool = nobodysTool(why);
  if (tool.empty())
    return "";
  std::string folder =
      std::filesystem::path(tool).parent_path().parent_path().string() + "/files-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) {
    *why = std::string("cannot make a folder for nobody's files: ") + std::strerror(errno);
    return "";
  }
  chmod(folder.c_str(), 0755);
  return folder;
}

RunningTool startTool(const std::vector<std::string>& args, const RunOptions& options) {
  RunningTool tool;
  tool.capture = std::make_unique<testsupport::TempDir>();
  tool.timeoutSeconds = options.timeoutSeconds;
  const std::string outPath = tool.capture->path("out"), errPath = tool.capture->path("err");
  std::string why;
  const std::string path =
      options.asNobody && geteuid() == 0 ? nobodysTool(&why) : std::string(XWDTOOL_PATH);
  std::vector<std::string> argvStrings{path};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argvStrings)
    argv.push_back(s.data());
  argv.push_back(nullptr);
  // nobody's copy finds its libraries beside its module.
  const std::string libraryPath =
      path == XWDTOOL_PATH ? "" : std::filesystem::path(path).parent_path().parent_path() / "lib";
  tool.pid = fork();
  if (tool.pid == 0)
    becomeTool(argv.data(), options, outPath, errPath, libraryPath);
  return tool;
}

ToolRun finishTool(RunningTool* tool) {
  ToolRun run;
  int status = 0;
  struct rusage usage {};
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(tool->timeoutSeconds);
  pid_t ended = 0;
  // wait4 returns 0 while the child still runs, so the loop polls every 2 ms until it ends or the
  // deadline passes.
  while (tool->pid > 0 && (ended = wait4(tool->pid, &status, WNOHANG, &usage)) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      run.timedOut = true;
      kill(tool->pid, SIGKILL);
      // This wait blocks, so the killed child is reaped too.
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
  // Marks the child as collected; its number may be used again by another process.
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
    // readlink adds no terminator, so the length it returns bounds the string.
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    if (length > 0)
      files.emplace_back(std::string(target, size_t(length)), link);
  }
  closedir(listing);
  return files;
}

// Returns the /proc link of the first open file whose target starts with prefix, or an empty
// string once the tool has ended or 120 seconds have passed.
std::string waitForOpenFile(pid_t pid, const std::string& prefix) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const auto& [target, link] : openFiles(pid))
      if (target.rfind(prefix, 0) == 0)
        return link;
    siginfo_t info{};
    // WNOWAIT leaves the ended child to be waited for again, and si_pid stays 0 while it runs.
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
