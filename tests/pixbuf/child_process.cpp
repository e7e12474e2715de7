#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace pixbuftest {

namespace {

// Everything exec needs, made before fork: the child only calls what is safe
// between fork and exec.
struct Prepared {
  std::vector<std::string> environment;
  std::vector<char*> argv;
  std::vector<char*> envp;
  std::string program;
};

bool prepare(const Command& command, Prepared* out) {
  if (command.argv.empty())
    return false;
  out->program = command.argv[0].find('/') == std::string::npos ? findProgram(command.argv[0])
                                                                : command.argv[0];
  if (out->program.empty())
    return false;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& added : command.environment)
      replaced = replaced || added.substr(0, added.find('=')) == name;
    if (!replaced)
      out->environment.push_back(entry);
  }
  for (const std::string& added : command.environment)
    out->environment.push_back(added);
  for (const std::string& arg : command.argv)
    out->argv.push_back(const_cast<char*>(arg.c_str()));
  out->argv.push_back(nullptr);
  for (std::string& entry : out->environment)
    out->envp.push_back(entry.data());
  out->envp.push_back(nullptr);
  return true;
}

pid_t spawn(const Command& command, const std::string& errorFile) {
  Prepared prepared;
  if (!prepare(command, &prepared))
    return 0;
  const std::string out = command.stdoutFile.empty() ? "/dev/null" : command.stdoutFile;
  const pid_t pid = fork();
  if (pid < 0)
    return 0;
  if (pid == 0) {
    setpgid(0, 0);
    const int in = open("/dev/null", O_RDONLY);
    const int stdoutFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int stderrFd = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || stdoutFd < 0 || stderrFd < 0)
      _exit(126);
    dup2(in, 0);
    dup2(stdoutFd, 1);
    dup2(stderrFd, 2);
    if (command.passFd >= 0)
      dup2(command.passFd, 3);
    execve(prepared.program.c_str(), prepared.argv.data(), prepared.envp.data());
    _exit(127);
  }
  setpgid(pid, pid);  // either side may win the race; both ask for the same
  return pid;
}

std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string scratchErrorFile() {
  std::string name = (std::filesystem::temp_directory_path() / "pixbuf-stderr-XXXXXX").string();
  const int fd = mkstemp(name.data());
  if (fd < 0)
    return "/dev/null";
  close(fd);
  return name;
}

// True once the child has ended; it is left unreaped, so that its id, and
// so its group's, stays its own while the rest of the group is ended.
bool endedUnreaped(pid_t pid) {
  siginfo_t info{};
  if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
    return errno != EINTR;
  return info.si_pid == pid;
}

}  // namespace

std::string findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return "";
}

std::string missingPrograms(const std::vector<std::string>& names) {
  std::string missing;
  for (const std::string& name : names) {
    const bool found = name.find('/') != std::string::npos ? access(name.c_str(), X_OK) == 0
                                                           : !findProgram(name).empty();
    if (!found)
      missing += (missing.empty() ? "" : " ") + name;
  }
  return missing;
}

bool underCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::strcmp(ci, "true") == 0;
}

Outcome runCommand(const Command& command, int seconds) {
  Outcome outcome;
  const std::string errorFile = scratchErrorFile();
  const pid_t pid = spawn(command, errorFile);
  if (pid == 0) {
    outcome.error = "cannot start " + (command.argv.empty() ? "" : command.argv[0]);
    return outcome;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!endedUnreaped(pid)) {
    if (std::chrono::steady_clock::now() > deadline) {
      stopCommand(pid);
      outcome.error = readText(errorFile) + "\n(timed out after " + std::to_string(seconds) + " s)";
      unlink(errorFile.c_str());
      return outcome;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Whatever it left running in its group goes with it.
  kill(-pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.error = readText(errorFile);
  unlink(errorFile.c_str());
  return outcome;
}

pid_t startCommand(const Command& command, const std::string& errorFile) {
  return spawn(command, errorFile.empty() ? "/dev/null" : errorFile);
}

bool commandEnded(pid_t pid) {
  return endedUnreaped(pid);
}

void stopCommand(pid_t pid) {
  if (pid <= 0)
    return;
  kill(-pid, SIGTERM);
  for (int k = 0; k < 200 && !endedUnreaped(pid); ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  kill(-pid, SIGKILL);  // anything of its group still there
  waitpid(pid, nullptr, 0);
}

}  // namespace pixbuftest
