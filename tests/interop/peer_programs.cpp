/*
 * Runs other programs as child processes for the tests, with files as their input and output. A
 * bare name is looked up on PATH first, then the child gets its own argument list, environment and
 * descriptors 0 to 3. One path starts a child, waits and returns its exit code and standard error;
 * the other hands back a pid that the caller must later poll or stop. A child is reaped once, so
 * its pid must not be used after that.
 */
#include "peer_programs.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

extern char** environ;

namespace interop {

namespace {

bool executable(const std::string& path) {
  struct stat info;
  // A directory can pass the X_OK test too, so the regular file test keeps it from being taken for
  // a program.
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string slurp(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The parent's environment with DISPLAY replaced by the invocation's.
std::vector<std::string> childEnvironment(const std::string& display) {
  std::vector<std::string> env;
  // The eight characters compared include the "=", so a variable such as DISPLAY_NAME stays. With
  // an empty display the child gets no DISPLAY at all, even when the parent has one.
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (std::strncmp(*entry, "DISPLAY=", 8) != 0)
      env.emplace_back(*entry);
  if (!display.empty())
    env.push_back("DISPLAY=" + display);
  return env;
}

// The pointers lead into `strings`, which must outlive the list and stay unchanged while it is in
// use. The closing null ends the array, as argv and envp require.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> list;
  for (std::string& s : strings)
    list.push_back(s.data());
  list.push_back(nullptr);
  return list;
}

// Returns 0 for an empty argv, a program not found or a failed start, so callers test for 0 and
// need no errno.
pid_t spawn(const Invocation& invocation, const std::string& errorFile) {
  if (invocation.argv.empty())
    return 0;
  std::vector<std::string> argvStrings = invocation.argv;
  const std::string program = findProgram(invocation.argv[0]);
  if (program.empty())
    return 0;
  std::vector<std::string> envStrings = childEnvironment(invocation.display);
  // Both string vectors are locals of this function, so the pointers hold until posix_spawn has
  // returned.
  std::vector<char*> argv = pointers(argvStrings), envp = pointers(envStrings);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string in = invocation.stdinFile.empty() ? "/dev/null" : invocation.stdinFile;
  const std::string out = invocation.stdoutFile.empty() ? "/dev/null" : invocation.stdoutFile;
  const std::string err = errorFile.empty() ? "/dev/null" : errorFile;
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The actions run in the order they were added, so descriptor 3 is set after the three standard
  // streams are open.
  if (invocation.passFd >= 0)
    posix_spawn_file_actions_adddup2(&actions, invocation.passFd, 3);
  pid_t pid = 0;
  const int failed =
      posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return failed ? 0 : pid;
}

}  // namespace

std::string findProgram(const std::string& name) {
  if (name.find('/') != std::string::npos)
    return executable(name) ? name : "";
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // "<=" lets a trailing colon count: for "/bin:" the second round starts at 5, the length, and
  // gives an empty entry, which stands for the current directory.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos)
      end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (executable(candidate))
      return candidate;
    start = end + 1;
  }
  return "";
}

std::string imageMagick() {
  for (const char* name : {"convert-im6.q16", "convert-im6", "convert"})
    if (!findProgram(name).empty())
      return name;
  // With none found, a name is still returned, so that missingPrograms can report it rather than
  // an empty string.
  return "convert-im6.q16";
}

std::string missingPrograms(std::initializer_list<std::string> names) {
  std::string missing;
  for (const std::string& name : names)
    if (findProgram(name).empty())
      missing += (missing.empty() ? "" : " ") + name;
  return missing;
}

bool inCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::strcmp(ci, "true") == 0;
}

RunResult runProgram(const Invocation& invocation) {
  RunResult result;
  TempDir scratch;
  const std::string errorFile = scratch.ok() ? scratch.file("stderr") : "";
  const pid_t pid = spawn(invocation, errorFile);
  if (pid == 0) {
    result.error =
        "cannot start " + (invocation.argv.empty() ? std::string("nothing") : invocation.argv[0]);
    return result;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // exitCode keeps its -1 when a signal ended the child; the signal's number then goes after
  // whatever the child wrote.
  if (WIFEXITED(status))
    result.exitCode = WEXITSTATUS(status);
  if (!errorFile.empty())
    result.error = slurp(errorFile);
  if (WIFSIGNALED(status))
    result.error += "killed by signal " + std::to_string(WTERMSIG(status));
  return result;
}

pid_t startProcess(const Invocation& invocation, const std::string& errorFile) {
  return spawn(invocation, errorFile);
}

bool processEnded(pid_t pid) {
  int status = 0;
  // WNOHANG gives 0 while the child still runs. True means it has been reaped, and the caller
  // should forget the pid.
  return waitpid(pid, &status, WNOHANG) == pid;
}

bool stopProcess(pid_t pid) {
  // kill with 0 or a negative pid would signal whole process groups, and 0 is what a failed start
  // returns.
  if (pid <= 0 || kill(pid, SIGTERM) != 0)
    return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      return false;
  }
  return true;
}

}  // namespace interop
