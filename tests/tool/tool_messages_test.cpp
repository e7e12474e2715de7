// What xwdtool says when something fails: the path and the system's own
// reason for every open, read and write; names with control characters kept
// on one line; info --json valid for every name, with bytes that are not
// UTF-8 escaped by its one rule (\udcXX, which Python's os.fsencode undoes).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "case_names.h"
#include "tool_fixtures.h"
#include "tool_runner.h"

namespace {

using testsupport::PrintTo;

using tooltest::runTool;
using tooltest::ScratchDir;

std::string hex(const std::string& bytes) {
  std::string out;
  char two[3];
  for (unsigned char c : bytes) {
    std::snprintf(two, sizeof two, "%02x", c);
    out += two;
  }
  return out;
}

struct ReasonCase {
  const char* name;
  const char* path;  // in the scratch folder
  const char* words;
  bool asNobody = false;  // root reads every file: the check needs another user
};

class SystemReason : public testing::TestWithParam<ReasonCase> {};

// Where the files of a run as nobody go: as root, a folder nobody can
// reach wherever the checkout is; else the test's own (the run is its
// user's, who is refused as well).
std::string folderForNobody(const ScratchDir& dir, std::string* why) {
  return geteuid() == 0 ? tooltest::nobodysFolder(why) : dir.path("");
}

// The same words from info and convert, one line each, naming the path.
TEST_P(SystemReason, IsGivenForAnInputThatCannotBeOpened) {
  const ReasonCase& c = GetParam();
  ScratchDir dir;
  std::string why;
  const std::string folder = c.asNobody ? folderForNobody(dir, &why) : dir.path("");
  if (folder.empty())
    GTEST_SKIP() << why;
  std::filesystem::create_directory(folder + "/folder.xwd");
  tooltest::writeFile(folder + "/locked.xwd", tooltest::smallXwd());
  chmod((folder + "/locked.xwd").c_str(), 0);
  tooltest::RunOptions options;
  options.asNobody = c.asNobody;
  const std::string in = folder + "/" + c.path;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"info", in}, {"convert", in, "/dev/null", "--format=png"}}) {
    const auto run = runTool(args, options);
    EXPECT_EQ(run.exitCode, 1) << args[0];
    EXPECT_EQ(run.err, "xwdtool: " + in + ": cannot open: " + c.words + "\n") << args[0];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SystemReason,
    testing::Values(ReasonCase{"missing", "gone.xwd", "No such file or directory"},
                    ReasonCase{"folder", "folder.xwd", "Is a directory"},
                    ReasonCase{"no_right", "locked.xwd", "Permission denied", true},
                    ReasonCase{"through_a_file", "locked.xwd/x.xwd", "Not a directory"}),
    testsupport::CaseName());

TEST(SystemReason, IsGivenForAnOutputThatCannotBeMadeOrWritten) {
  ScratchDir dir;
  std::string why;
  const std::string nobodys = folderForNobody(dir, &why);
  if (nobodys.empty())
    GTEST_SKIP() << why;
  tooltest::writeFile(dir.path("in.xwd"), tooltest::smallXwd());
  tooltest::writeFile(nobodys + "/in.xwd", tooltest::smallXwd());
  std::filesystem::create_directory(dir.path("folder.png"));
  std::filesystem::create_directory(nobodys + "/shut");
  chmod((nobodys + "/shut").c_str(), 0555);
  const struct {
    std::string out;
    const char* words;
    bool asNobody;
  } cases[] = {
      {dir.path("folder.png"), "cannot create: Is a directory", false},
      {dir.path("gone/out.png"), "cannot create: No such file or directory", false},
      {nobodys + "/shut/out.png", "cannot create: Permission denied", true},
      {"/dev/full", "cannot write: No space left on device", false},
  };
  for (const auto& c : cases) {
    tooltest::RunOptions options;
    options.asNobody = c.asNobody;
    const std::string in = (c.asNobody ? nobodys : dir.path("")) + "/in.xwd";
    const auto run = runTool({"convert", "--format", "png", in, c.out}, options);
    EXPECT_EQ(run.exitCode, 1) << c.out;
    EXPECT_EQ(run.err, "xwdtool: " + c.out + ": " + c.words + "\n");
  }
}

// A write refused by the system (here a file-size limit; SIGXFSZ does not
// end the run) names the system's reason for every kind the tool writes,
// from an XWD input and from an image, and leaves nothing behind.
TEST(SystemReason, IsGivenForEveryKindOfOutputThatCannotBeWritten) {
  ScratchDir dir;
  ASSERT_TRUE(tooltest::savePpm(dir.path("in.ppm"), tooltest::noiseImage(200, 200)));
  ASSERT_EQ(runTool({"convert", dir.path("in.ppm"), dir.path("in.xwd")}).exitCode, 0);
  for (const char* in : {"in.xwd", "in.ppm"}) {
    for (const char* kind : {"png", "ppm", "pam", "pgm", "pbm", "xwd"}) {
      const std::string out = dir.path(std::string("out.") + kind);
      tooltest::RunOptions options;
      options.fileSizeLimit = 1000;
      const auto run = runTool({"convert", "-q", dir.path(in), out}, options);
      EXPECT_EQ(run.exitCode, 1) << in << " to " << kind;
      EXPECT_EQ(run.err, "xwdtool: " + out + ": cannot write: File too large\n")
          << in << " to " << kind;
      EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.ppm", "in.xwd"}));
    }
  }
}

// A newline, an escape sequence and a backslash in a name cannot split the
// message or move the terminal; the text report escapes the same way.
TEST(NamesInMessages, ShowControlCharactersEscaped) {
  ScratchDir dir;
  const std::string odd = dir.path("a\nb\x1b[31m\\c.xwd");
  const std::string shown = dir.path("a\\x0ab\\x1b[31m\\\\c.xwd");
  auto run = runTool({"convert", odd, dir.path("out.png")});
  EXPECT_EQ(run.err, "xwdtool: " + shown + ": cannot open: No such file or directory\n");
  tooltest::writeFile(odd, tooltest::smallXwd());
  run = runTool({"info", odd});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.rfind(shown + ": XWD 7,", 0), 0u) << run.out;
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 4) << run.out;
}

// Each name's bytes, as the tool's JSON gives them back through Python.
TEST(NamesInJson, AreValidJsonForEveryName) {
  ScratchDir dir;
  const std::vector<std::string> names = {
      dir.path("caf\xc3\xa9.xwd"),         // UTF-8: kept as it is
      dir.path("latin\xe9\xff.xwd"),       // not UTF-8: \udce9\udcff
      dir.path("cut\xe2\x82.xwd"),         // a sequence cut short
      dir.path("quote\"back\\slash.xwd"),  // JSON's own escapes
      dir.path("tab\tline\nend.xwd"),      // control characters
  };
  std::vector<std::string> args{"info", "--json"};
  for (const std::string& name : names) {
    tooltest::writeFile(name, tooltest::smallXwd());
    args.push_back(name);
  }
  const std::string missing = dir.path("gone\xe9.xwd");
  args.push_back(missing);
  const auto run = runTool(args);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("\"file\":\"" + dir.path("latin\\udce9\\udcff.xwd") + "\""),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\"file\":\"" + dir.path("caf\xc3\xa9.xwd") + "\""), std::string::npos);
  EXPECT_NE(run.out.find("\"file\":\"" + dir.path("tab\\u0009line\\u000aend.xwd") + "\""),
            std::string::npos);
  EXPECT_NE(run.out.find("\"status\":-10,\"error\":\"open failed (-10)\",\"reason\":\"No such "
                         "file or directory\"}"),
            std::string::npos)
      << run.out;

  // Python reads the array and turns each name back into its bytes.
  tooltest::writeFile(dir.path("report.json"), tooltest::bytesOf(run.out));
  const std::string script =
      "import json, os, sys\n"
      "for item in json.load(open(sys.argv[1], encoding='utf-8')):\n"
      "    print(os.fsencode(item['file']).hex())\n";
  tooltest::writeFile(dir.path("check.py"), tooltest::bytesOf(script));
  const std::string command = "PYTHONUTF8=1 python3 " + dir.path("check.py") + " " +
                              dir.path("report.json") + " >" + dir.path("names") + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << std::string(
      tooltest::readFile(dir.path("names")).begin(), tooltest::readFile(dir.path("names")).end());
  std::string want;
  for (const std::string& name : names)
    want += hex(name) + "\n";
  want += hex(missing) + "\n";
  const std::vector<uint8_t> have = tooltest::readFile(dir.path("names"));
  EXPECT_EQ(std::string(have.begin(), have.end()), want);
}

}  // namespace
