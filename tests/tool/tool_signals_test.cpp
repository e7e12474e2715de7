// xwdtool stopped part way: SIGINT, SIGTERM and SIGHUP during a long
// conversion or while standard input is still being copied. What the tool
// made goes, an existing output keeps its bytes, and the process ends by the
// signal itself (128 + its number to a shell). Both ways of keeping the
// temporary file: unnamed, and under a hidden name in the fallback.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "case_names.h"
#include "expect_bytes.h"
#include "tool_fixtures.h"
#include "tool_runner.h"

namespace {

using testsupport::PrintTo;

using tooltest::RunOptions;
using tooltest::ScratchDir;

struct StopCase {
  int signal;
  bool named;  // the fallback: XWDTOOL_NO_TMPFILE
};

std::vector<StopCase> stopCases() {
  std::vector<StopCase> cases;
  for (int signal : {SIGINT, SIGTERM, SIGHUP})
    for (bool named : {false, true})
      cases.push_back({signal, named});
  return cases;
}

std::string caseName(const StopCase& c) {
  return std::string(sigabbrev_np(c.signal)) + (c.named ? "_named" : "");
}

RunOptions optionsFor(const StopCase& c, const ScratchDir& temporary) {
  RunOptions options;
  options.timeoutSeconds = 120;
  options.environment = {{"TMPDIR", temporary.path("")}};
  if (c.named)
    options.environment.push_back({"XWDTOOL_NO_TMPFILE", "1"});
  return options;
}

class StoppedConversion : public testing::TestWithParam<StopCase> {};

// The signal comes once the tool holds its temporary output, while it still
// reduces 1.4 million colours to a dithered palette.
TEST_P(StoppedConversion, LeavesTheOutputAsItWasAndNothingElse) {
  const StopCase& c = GetParam();
  ScratchDir dir, temporary;
  ASSERT_TRUE(tooltest::savePpm(dir.path("in.ppm"), tooltest::noiseImage(1200, 1200)));
  const std::vector<uint8_t> precious = tooltest::bytesOf("precious");
  tooltest::writeFile(dir.path("out.xwd"), precious);
  tooltest::RunningTool tool = tooltest::startTool(
      {"convert", "--bits", "8", "--dither", dir.path("in.ppm"), dir.path("out.xwd")},
      optionsFor(c, temporary));

  // Unnamed files show in /proc as "DIR/#inode (deleted)".
  const std::string held =
      tooltest::waitForOpenFile(tool.pid, dir.path(c.named ? ".out.xwd.part-" : "#"));
  struct stat st {};
  const bool seen = !held.empty() && stat(held.c_str(), &st) == 0;
  kill(tool.pid, c.signal);
  const auto run = tooltest::finishTool(&tool);
  ASSERT_TRUE(seen) << "the conversion ended before it could be stopped: " << run.err;
  EXPECT_EQ(st.st_mode & 07777, 0600u) << "the temporary output is its owner's alone";
  EXPECT_EQ(run.signal, c.signal) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_BYTES(tooltest::readFile(dir.path("out.xwd")), precious);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.ppm", "out.xwd"}));
  EXPECT_EQ(tooltest::namesIn(temporary.path("")), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(EachSignal, StoppedConversion, testing::ValuesIn(stopCases()),
                         testsupport::CaseName());

class StoppedCopy : public testing::TestWithParam<StopCase> {};

// Standard input half copied: its copy goes too.
TEST_P(StoppedCopy, OfStandardInputLeavesNothing) {
  const StopCase& c = GetParam();
  ScratchDir dir, temporary;
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  RunOptions options = optionsFor(c, temporary);
  options.stdinFd = ends[0];
  tooltest::RunningTool tool = tooltest::startTool({"convert", "-", dir.path("out.png")}, options);
  close(ends[0]);
  const std::vector<uint8_t> half(4096, 0);
  ASSERT_EQ(write(ends[1], half.data(), half.size()), ssize_t(half.size()));
  const std::string held =
      tooltest::waitForOpenFile(tool.pid, temporary.path(c.named ? "xwdtool-in-" : "#"));
  kill(tool.pid, c.signal);
  const auto run = tooltest::finishTool(&tool);
  close(ends[1]);
  ASSERT_NE(held, "") << run.err;
  EXPECT_EQ(run.signal, c.signal) << run.err;
  EXPECT_EQ(dir.names(), std::vector<std::string>{});
  EXPECT_EQ(tooltest::namesIn(temporary.path("")), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(EachSignal, StoppedCopy, testing::ValuesIn(stopCases()),
                         testsupport::CaseName());

}  // namespace
