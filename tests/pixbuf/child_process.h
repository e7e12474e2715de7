// Programs the loader tests run: each in a process group of its own, with
// variables added to the test's environment, ended by its own id.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace pixbuftest {

struct Command {
  std::vector<std::string> argv;         // argv[0] is looked up on PATH
  std::vector<std::string> environment;  // "NAME=value", over the test's own
  std::string stdoutFile;                // empty: /dev/null
  int passFd = -1;                       // when set, the child's descriptor 3
};

struct Outcome {
  int exitCode = -1;  // -1: killed, timed out or not started
  std::string error;  // its standard error
};

// Runs to the end, or for at most `seconds`, after which its group is killed.
Outcome runCommand(const Command& command, int seconds);

// Left running; 0 when it could not start. Standard error goes to errorFile.
pid_t startCommand(const Command& command, const std::string& errorFile);
bool commandEnded(pid_t pid);
// SIGTERM to its group, SIGKILL after a while; reaped.
void stopCommand(pid_t pid);

// The full path of `name` on PATH, or "".
std::string findProgram(const std::string& name);
// Names among `names` not on PATH, joined by spaces.
std::string missingPrograms(const std::vector<std::string>& names);
bool underCi();

}  // namespace pixbuftest

// A test whose programs are missing is skipped, but fails under CI=true.
#define PIXBUF_REQUIRE_PROGRAMS(...)                                        \
  do {                                                                      \
    const std::string missing = pixbuftest::missingPrograms({__VA_ARGS__}); \
    if (!missing.empty()) {                                                 \
      if (pixbuftest::underCi())                                            \
        FAIL() << "programs missing under CI: " << missing;                 \
      GTEST_SKIP() << "programs missing: " << missing;                      \
    }                                                                       \
  } while (0)
