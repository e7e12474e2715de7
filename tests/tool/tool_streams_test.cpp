// Streams in and out of xwdtool: a FIFO read once, standard input copied to
// a private file that leaves nothing behind, standard output streamed with no
// copy in between, a reader that closes the pipe early, and an output
// redirected in append mode.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "expect_bytes.h"
#include "expect_status.h"
#include "png_io.h"
#include "tool_fixtures.h"
#include "tool_runner.h"

namespace {

using tooltest::RunOptions;
using tooltest::ScratchDir;

// The picture of smallXwd: grey levels 0, 30, ... 210 in two rows of four.
xwdpicture::RgbImage smallPicture() {
  std::vector<uint32_t> pixels;
  for (uint32_t k = 0; k < 8; ++k)
    pixels.push_back(k * 30 * 0x010101);
  return tooltest::makeRgb(4, 2, pixels);
}

xwdpicture::RgbImage loadPng(const std::string& path) {
  xwdpicture::RgbImage image;
  EXPECT_STATUS(xwdtool::readPng(path.c_str(), &image, nullptr), statusOk) << path;
  return image;
}

// A child that writes bytes into the FIFO once some reader opens it.
pid_t feedFifo(const std::string& fifo, const std::vector<uint8_t>& bytes) {
  const pid_t child = fork();
  if (child == 0) {
    const int fd = open(fifo.c_str(), O_WRONLY);
    const bool ok = fd >= 0 && write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    _exit(ok ? 0 : 1);
  }
  return child;
}

void reap(pid_t child) {
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

// Opening a FIFO twice would wait for a second writer that never comes.
TEST(ToolStreams, AFifoIsReadOnce) {
  ScratchDir dir;
  const std::string fifo = dir.path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  RunOptions options;
  options.timeoutSeconds = 60;

  pid_t feeder = feedFifo(fifo, tooltest::smallXwd());
  auto run = tooltest::runTool({"info", fifo}, options);
  reap(feeder);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.rfind(fifo + ": XWD 7, 4 x 2, depth 8, 8 bits per pixel, 8 "
                                 "bytes of data",
                          0),
            0u)
      << run.out;

  feeder = feedFifo(fifo, tooltest::smallXwd());
  run = tooltest::runTool({"convert", fifo, dir.path("out.png")}, options);
  reap(feeder);
  EXPECT_FALSE(run.timedOut);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(tooltest::firstDifference(loadPng(dir.path("out.png")), smallPicture()), "");
}

class StandardInput : public testing::TestWithParam<bool> {};

// The copy of standard input is its owner's alone while it exists, and gone
// after: unnamed (O_TMPFILE), or under a name in TMPDIR in the fallback.
TEST_P(StandardInput, IsCopiedPrivatelyAndLeavesNothing) {
  const bool named = GetParam();
  ScratchDir dir, temporary;
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  RunOptions options;
  options.stdinFd = ends[0];
  options.timeoutSeconds = 60;
  options.environment = {{"TMPDIR", temporary.path("")}};
  if (named)
    options.environment.push_back({"XWDTOOL_NO_TMPFILE", "1"});
  tooltest::RunningTool tool = tooltest::startTool({"convert", "-", dir.path("out.png")}, options);
  close(ends[0]);
  const std::vector<uint8_t> bytes = tooltest::smallXwd();
  ASSERT_EQ(write(ends[1], bytes.data(), 50), 50);  // the tool waits for the rest

  const std::string spool =
      tooltest::waitForOpenFile(tool.pid, temporary.path(named ? "xwdtool-in-" : "#"));
  ASSERT_NE(spool, "") << "no copy of standard input was opened";
  struct stat st;
  ASSERT_EQ(stat(spool.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(tooltest::namesIn(temporary.path("")).size(), named ? 1u : 0u);

  ASSERT_EQ(write(ends[1], bytes.data() + 50, bytes.size() - 50), ssize_t(bytes.size() - 50));
  close(ends[1]);
  const auto run = tooltest::finishTool(&tool);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(tooltest::firstDifference(loadPng(dir.path("out.png")), smallPicture()), "");
  EXPECT_EQ(tooltest::namesIn(temporary.path("")), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Both, StandardInput, testing::Values(false, true),
                         tooltest::outputWayName);

// Big enough to fill any pipe: 1500 x 1500 pixels are 9 MB of 32-bit XWD.
std::string bigInput(const ScratchDir& dir) {
  const std::string path = dir.path("big.ppm");
  EXPECT_TRUE(tooltest::savePpm(path, tooltest::noiseImage(1500, 1500)));
  return path;
}

// The bytes come out as they are made: when the first arrive the tool is
// still writing, and it holds no temporary file, named or unnamed.
TEST(StandardOutput, StreamsWithoutACopy) {
  ScratchDir dir, temporary;
  const std::string in = bigInput(dir);
  ASSERT_EQ(tooltest::runTool({"convert", in, dir.path("want.xwd")}).exitCode, 0);
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  RunOptions options;
  options.stdoutFd = ends[1];
  options.environment = {{"TMPDIR", temporary.path("")}, {"XWDTOOL_NO_TMPFILE", "1"}};
  tooltest::RunningTool tool = tooltest::startTool({"convert", in, "-"}, options);
  close(ends[1]);
  std::vector<uint8_t> have(100);
  ASSERT_EQ(read(ends[0], have.data(), have.size()), 100);
  for (const auto& [target, link] : tooltest::openFiles(tool.pid)) {
    EXPECT_EQ(target.find("(deleted)"), std::string::npos) << target;
    EXPECT_EQ(target.rfind(temporary.path(""), 0), std::string::npos) << target;
    EXPECT_EQ(target.rfind(dir.path(""), 0) == 0 && target != in, false) << target;
  }
  EXPECT_EQ(tooltest::namesIn(temporary.path("")), std::vector<std::string>{});
  uint8_t buffer[65536];
  for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;)
    have.insert(have.end(), buffer, buffer + got);
  close(ends[0]);
  const auto run = tooltest::finishTool(&tool);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_BYTES(have, tooltest::readFile(dir.path("want.xwd")));
}

// A reader that leaves early (head -1, head -c 100): the tool ends quietly,
// with the status of a filter killed by SIGPIPE (141) but by no signal,
// and leaves nothing anywhere.
TEST(StandardOutput, AReaderThatLeavesEarlyEndsTheRunQuietly) {
  ScratchDir dir, temporary;
  const std::string in = bigInput(dir);
  ASSERT_EQ(tooltest::runTool({"convert", in, dir.path("big.xwd")}).exitCode, 0);
  std::vector<std::string> infoArgs{"info"}, jsonArgs{"info", "--json"};
  for (int k = 0; k < 2000; ++k) {
    infoArgs.push_back(dir.path("big.xwd"));
    jsonArgs.push_back(dir.path("big.xwd"));
  }
  const std::vector<std::vector<std::string>> runs = {
      {"convert", "--format", "xwd", in, "-"},
      {"convert", "--format", "png", in, "-"},
      {"convert", "--format", "ppm", in, "-"},
      {"convert", "--format", "ppm", dir.path("big.xwd"), "-"},
      {"convert", "--format", "png", dir.path("big.xwd"), "-"},
      infoArgs,
      jsonArgs,
  };
  for (const std::vector<std::string>& args : runs) {
    const std::string what = args[0] + " " + args[1] + " " + args[2];
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    RunOptions options;
    options.stdoutFd = ends[1];
    options.environment = {{"TMPDIR", temporary.path("")}};
    tooltest::RunningTool tool = tooltest::startTool(args, options);
    close(ends[1]);
    // The first line, or 100 bytes of an image, then the reader goes.
    char c = 0;
    for (int got = 0; got < 100 && read(ends[0], &c, 1) == 1 && c != '\n'; ++got) {
    }
    close(ends[0]);
    const auto run = tooltest::finishTool(&tool);
    EXPECT_EQ(run.signal, 0) << what;
    EXPECT_EQ(run.exitCode, 141) << what;
    EXPECT_EQ(run.err, "") << what;
    EXPECT_EQ(tooltest::namesIn(temporary.path("")), std::vector<std::string>{}) << what;
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"big.ppm", "big.xwd"})) << what;
  }
}

// >> out: the image follows what the file held, from the descriptor's end.
TEST(StandardOutput, ARedirectionInAppendModeIsAppendedTo) {
  ScratchDir dir;
  tooltest::writeFile(dir.path("in.xwd"), tooltest::smallXwd());
  ASSERT_EQ(tooltest::runTool({"convert", dir.path("in.xwd"), dir.path("want.ppm")}).exitCode, 0);
  tooltest::writeFile(dir.path("log"), tooltest::bytesOf("before\n"));
  const int fd = open(dir.path("log").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  RunOptions options;
  options.stdoutFd = fd;
  const auto run =
      tooltest::runTool({"convert", "--format", "ppm", dir.path("in.xwd"), "-"}, options);
  close(fd);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<uint8_t> want = tooltest::bytesOf("before\n");
  const std::vector<uint8_t> image = tooltest::readFile(dir.path("want.ppm"));
  want.insert(want.end(), image.begin(), image.end());
  EXPECT_BYTES(tooltest::readFile(dir.path("log")), want);
}

}  // namespace
