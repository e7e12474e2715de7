#include "door_runs.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "temp_dir.h"

extern char** environ;

namespace doortest {

namespace {

std::string slurp(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

struct Report {
  int status;
  long maxRssKiB;
};

}  // namespace

DoorRun runDoor(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                unsigned seconds) {
  testsupport::TempDir capture;
  const std::string outPath = capture.path("out"), errPath = capture.path("err");
  // Everything the children need is made before the fork: after it, a copy of
  // a threaded process may call only what is safe there.
  std::map<std::string, std::string> variables;
  for (char** at = environ; *at != nullptr; ++at) {
    const std::string entry = *at;
    variables[entry.substr(0, entry.find('='))] = entry;
  }
  for (const std::string& entry : environment)
    variables[entry.substr(0, entry.find('='))] = entry;
  std::vector<std::string> envStrings;
  for (const auto& [name, entry] : variables)
    envStrings.push_back(entry);
  std::vector<char*> envp, args;
  for (std::string& s : envStrings)
    envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStrings = argv;
  for (std::string& s : argStrings)
    args.push_back(s.data());
  args.push_back(nullptr);

  int channel[2];
  DoorRun run;
  if (pipe2(channel, O_CLOEXEC) != 0)
    return run;
  const pid_t measurer = fork();
  if (measurer == 0) {
    close(channel[0]);
    const pid_t door = fork();
    if (door == 0) {
      const int in = open("/dev/null", O_RDONLY);
      const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || out < 0 || err < 0)
        _exit(127);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      alarm(seconds);  // kept across exec
      execve(args[0], args.data(), envp.data());
      _exit(127);
    }
    Report report{-1, 0};
    if (door > 0) {
      while (waitpid(door, &report.status, 0) < 0 && errno == EINTR) {
      }
      struct rusage usage {};
      getrusage(RUSAGE_CHILDREN, &usage);
      report.maxRssKiB = usage.ru_maxrss;
    }
    const ssize_t written = write(channel[1], &report, sizeof report);
    _exit(written == ssize_t(sizeof report) ? 0 : 1);
  }
  close(channel[1]);
  Report report{-1, 0};
  const bool reported =
      measurer > 0 && read(channel[0], &report, sizeof report) == ssize_t(sizeof report);
  close(channel[0]);
  if (measurer > 0)
    waitpid(measurer, nullptr, 0);
  if (reported) {
    if (WIFEXITED(report.status))
      run.exitCode = WEXITSTATUS(report.status);
    if (WIFSIGNALED(report.status))
      run.signal = WTERMSIG(report.status);
    run.maxRssKiB = report.maxRssKiB;
  }
  run.out = slurp(outPath);
  run.err = slurp(errPath);
  return run;
}

}  // namespace doortest
