// A door run as a child process, its peak resident memory measured as
// getrusage(RUSAGE_CHILDREN) reports it: a process of the test's forks the
// door, waits for it and reports that figure, so that each figure is one
// door's own and not the largest of every child the test has waited for.
#pragma once

#include <string>
#include <vector>

namespace doortest {

struct DoorRun {
  int exitCode = -1;  // -1: did not exit normally
  int signal = 0;     // the signal that ended it
  std::string out;
  std::string err;
  long maxRssKiB = 0;
};

// argv[0] is a path; `environment` ("NAME=value") is added to the test's own.
// A door still running after `seconds` is ended by SIGALRM.
DoorRun runDoor(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                unsigned seconds = 120);

}  // namespace doortest
