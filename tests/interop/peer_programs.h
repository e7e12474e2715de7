// Independent XWD programs run as peers: found on PATH, run as child
// processes with files for their input and output, and required by tests
// that skip without them, except under CI, where a missing peer fails.
#pragma once

#include <sys/types.h>

#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace interop {

// The full path of `name` on PATH, or "" when it is not there.
std::string findProgram(const std::string& name);
// ImageMagick's command-line converter under the first name Debian gives it.
std::string imageMagick();

// The names among `names` that are not on PATH, joined by spaces.
std::string missingPrograms(std::initializer_list<std::string> names);
bool inCi();

struct Invocation {
  std::vector<std::string> argv;  // argv[0] is looked up on PATH
  std::string stdinFile;          // empty: /dev/null
  std::string stdoutFile;         // empty: /dev/null
  std::string display;            // ":N" sets DISPLAY for the child; empty: unset
  int passFd = -1;                // when set, the child's descriptor 3
};

struct RunResult {
  int exitCode = -1;  // -1: did not exit normally, or could not start
  std::string error;  // what it wrote to standard error
};

RunResult runProgram(const Invocation& invocation);

// A child left running until stopProcess; 0 when it could not start. Its
// standard error goes to errorFile when one is named.
pid_t startProcess(const Invocation& invocation, const std::string& errorFile = "");
// True when the child has ended (and is reaped).
bool processEnded(pid_t pid);
// SIGTERM, then the wait; true when the child was running and is gone.
bool stopProcess(pid_t pid);

using TempDir = testsupport::TempDir;

}  // namespace interop

// Skips the test when a peer is missing, and fails it under CI (CI=true),
// where every peer must be installed.
#define INTEROP_REQUIRE(...)                                                  \
  do {                                                                        \
    const std::string missingPeers = interop::missingPrograms({__VA_ARGS__}); \
    if (!missingPeers.empty()) {                                              \
      if (interop::inCi())                                                    \
        FAIL() << "peer programs missing under CI: " << missingPeers;         \
      GTEST_SKIP() << "peer programs missing: " << missingPeers;              \
    }                                                                         \
  } while (0)
