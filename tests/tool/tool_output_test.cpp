// Where convert's output lands, in both ways of keeping the temporary file
// (unnamed, and the named fallback): a new file with the mode a new file
// gets, a replaced one keeping its mode, a symbolic link written through to
// its target as cp does, a dangling one refused, a device written and not
// replaced, and nothing else left in the folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "png_io.h"
#include "tool_fixtures.h"
#include "tool_runner.h"

namespace {

using tooltest::RunOptions;
using tooltest::ScratchDir;

class OutputPlace : public testing::TestWithParam<bool> {
 protected:
  RunOptions options() const {
    RunOptions made;
    if (GetParam())
      made.environment = {{"XWDTOOL_NO_TMPFILE", "1"}};
    return made;
  }
  tooltest::ToolRun convert(const std::string& out, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args{"convert"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {dir.path("in.xwd"), out});
    return tooltest::runTool(args, options());
  }
  void SetUp() override { tooltest::writeFile(dir.path("in.xwd"), tooltest::smallXwd()); }
  bool holdsThePicture(const std::string& path) {
    xwdpicture::RgbImage image;
    return xwdtool::readPng(path.c_str(), &image, nullptr) == statusOk && image.width == 4 &&
           image.height == 2 && image.rgb[3] == 30;
  }
  ScratchDir dir;
};

// lstat describes a link itself and does not follow it, which the link test relies on. If the path
// is missing, the zeroed struct gives mode 0.
mode_t modeOf(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st.st_mode;
}

TEST_P(OutputPlace, ANewFileGetsTheUsualMode) {
  // umask can be read only by setting it, so it is put back at once; the tool inherits it.
  const mode_t mask = umask(0);
  umask(mask);
  const auto run = convert(dir.path("out.png"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(holdsThePicture(dir.path("out.png")));
  // With a mask of 022, for example, 0666 becomes 0644.
  EXPECT_EQ(modeOf(dir.path("out.png")) & 07777, 0666 & ~mask);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.xwd", "out.png"}));
}

TEST_P(OutputPlace, AReplacedFileKeepsItsMode) {
  tooltest::writeFile(dir.path("out.png"), tooltest::bytesOf("old"));
  // 0640 differs from the 0644 a new file gets under the common mask 022, so a lost mode would
  // show.
  chmod(dir.path("out.png").c_str(), 0640);
  const auto run = convert(dir.path("out.png"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(holdsThePicture(dir.path("out.png")));
  EXPECT_EQ(modeOf(dir.path("out.png")) & 07777, 0640u);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.xwd", "out.png"}));
}

// As cp does: root replacing another user's private file leaves it that
// user's; a user who may write a file but not give it away is warned, and
// the file is still replaced.
TEST_P(OutputPlace, AReplacedFileKeepsItsOwnerWhereTheSystemAllows) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root, to own files as another user";
  tooltest::writeFile(dir.path("theirs.png"), tooltest::bytesOf("old"));
  ASSERT_EQ(chown(dir.path("theirs.png").c_str(), 65534, 65534), 0);
  chmod(dir.path("theirs.png").c_str(), 0600);
  auto run = convert(dir.path("theirs.png"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  struct stat st {};
  ASSERT_EQ(stat(dir.path("theirs.png").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_TRUE(holdsThePicture(dir.path("theirs.png")));

  std::string why;
  const std::string folder = tooltest::nobodysFolder(&why);
  if (folder.empty())
    GTEST_SKIP() << why;
  chmod(folder.c_str(), 0777);
  tooltest::writeFile(folder + "/in.xwd", tooltest::smallXwd());
  tooltest::writeFile(folder + "/roots.png", tooltest::bytesOf("old"));
  chmod((folder + "/roots.png").c_str(), 0666);
  RunOptions options = this->options();
  options.asNobody = true;
  run = tooltest::runTool({"convert", folder + "/in.xwd", folder + "/roots.png"}, options);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "xwdtool: warning: " + folder +
                         "/roots.png: cannot keep the replaced file's owner and group (0:0): "
                         "Operation not permitted\n");
  ASSERT_EQ(stat((folder + "/roots.png").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0666u);
  EXPECT_TRUE(holdsThePicture(folder + "/roots.png"));
  EXPECT_EQ(tooltest::namesIn(folder), (std::vector<std::string>{"in.xwd", "roots.png"}));
}

TEST_P(OutputPlace, ASymbolicLinkIsWrittenThroughToItsTarget) {
  std::filesystem::create_directory(dir.path("real"));
  tooltest::writeFile(dir.path("real/target.png"), tooltest::bytesOf("old"));
  // A relative target counts from the link's own folder, not from the tool's working directory.
  std::filesystem::create_symlink("real/target.png", dir.path("link.png"));
  const auto run = convert(dir.path("link.png"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(S_ISLNK(modeOf(dir.path("link.png"))));
  EXPECT_EQ(std::filesystem::read_symlink(dir.path("link.png")), "real/target.png");
  EXPECT_TRUE(holdsThePicture(dir.path("real/target.png")));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.xwd", "link.png", "real"}));
  // A temporary file left beside the target would show up here, not in the listing above.
  EXPECT_EQ(tooltest::namesIn(dir.path("real")), std::vector<std::string>{"target.png"});
}

TEST_P(OutputPlace, ADanglingSymbolicLinkIsRefused) {
  std::filesystem::create_symlink("nowhere.png", dir.path("link.png"));
  const auto run = convert(dir.path("link.png"));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "xwdtool: " + dir.path("link.png") +
                         ": cannot create: not writing through a dangling symbolic link\n");
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.xwd", "link.png"}));
}

TEST_P(OutputPlace, ADeviceIsWrittenNotReplaced) {
  // The path has no suffix to tell a format from, so the format is named.
  const auto run = convert("/dev/null", {"--format", "png"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // A rename over the path would leave a regular file there.
  EXPECT_TRUE(S_ISCHR(modeOf("/dev/null")));
}

INSTANTIATE_TEST_SUITE_P(Both, OutputPlace, testing::Values(false, true), tooltest::outputWayName);

}  // namespace
