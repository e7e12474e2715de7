// convert -o DIR with several inputs: the refusals made before any work (a
// missing folder, two inputs for one name, an output that would replace an
// input), the summary line, --quiet, standard input by its own name, and -j
// giving the same files and messages in the same order as one at a time.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "dump_bytes.h"
#include "expect_bytes.h"
#include "tool_fixtures.h"
#include "tool_runner.h"

namespace {

using tooltest::runTool;
using tooltest::ScratchDir;

// PseudoColor without a colormap: converted, with a warning.
std::vector<uint8_t> warningXwd() {
  // The default fields describe 4 x 2 pixels of 8 bits in rows of 4 bytes, so the 8 bytes of value
  // 3 appended here are exactly the image data. The file is complete, which leaves the missing
  // colormap as the thing to warn about.
  testdump::X11Fields f;
  std::vector<uint8_t> bytes = testdump::x11Header(f);
  bytes.resize(bytes.size() + 8, 3);
  return bytes;
}

// Ends the refusals that concern how the inputs and outputs were combined; the missing folder test
// expects its message without this line.
std::string tryHelp() {
  return "Try 'xwdtool convert --help' for more information.\n";
}

// A missing path and an ordinary file given as the folder are both refused with exit code 2, where
// a failed conversion gives 1. The inputs are valid, so the single line on standard error and the
// unchanged folder show that neither was converted.
TEST(ToolBatch, AMissingFolderIsOneErrorBeforeAnyWork) {
  ScratchDir dir;
  tooltest::writeFile(dir.path("a.xwd"), tooltest::smallXwd());
  tooltest::writeFile(dir.path("b.xwd"), tooltest::smallXwd());
  const struct {
    std::string folder;
    const char* reason;
  } cases[] = {{dir.path("missing"), "No such file or directory"},
               {dir.path("a.xwd"), "Not a directory"}};
  for (const auto& c : cases) {
    const auto run = runTool({"convert", "-o", c.folder, dir.path("a.xwd"), dir.path("b.xwd")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "xwdtool: " + c.folder + ": cannot convert into it: " + c.reason + "\n");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"a.xwd", "b.xwd"}));
  }
}

TEST(ToolBatch, TwoInputsForOneOutputAreRefusedBeforeAnyWork) {
  ScratchDir dir;
  for (const char* folder : {"a", "b", "out"})
    std::filesystem::create_directory(dir.path(folder));
  tooltest::writeFile(dir.path("a/x.xwd"), tooltest::smallXwd());
  tooltest::writeFile(dir.path("b/x.xwd"), tooltest::smallXwd());
  tooltest::writeFile(dir.path("a/y.xwd"), tooltest::smallXwd());
  const auto run = runTool({"convert", "-o", dir.path("out"), dir.path("a/y.xwd"),
                            dir.path("a/x.xwd"), dir.path("b/x.xwd")});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "xwdtool: " + dir.path("a/x.xwd") + " and " + dir.path("b/x.xwd") +
                         " would both be written as " + dir.path("out") + "/x.png\n" + tryHelp());
  EXPECT_EQ(tooltest::namesIn(dir.path("out")), std::vector<std::string>{});
}

// --format xwd -o same same/r.xwd would rewrite its input.
TEST(ToolBatch, AnOutputThatWouldReplaceAnInputIsRefused) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.path("same"));
  tooltest::writeFile(dir.path("same/r.xwd"), warningXwd());
  tooltest::writeFile(dir.path("q.xwd"), tooltest::smallXwd());
  // q.xwd comes first and could be written as same/q.xwd without harm; its absence afterwards
  // shows that the whole list is checked before any conversion.
  const auto run = runTool({"convert", "--format", "xwd", "-o", dir.path("same"), dir.path("q.xwd"),
                            dir.path("same/r.xwd")});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "xwdtool: " + dir.path("same") + "/r.xwd would replace the input " +
                         dir.path("same/r.xwd") + "\n" + tryHelp());
  EXPECT_BYTES(tooltest::readFile(dir.path("same/r.xwd")), warningXwd());
  EXPECT_EQ(tooltest::namesIn(dir.path("same")), std::vector<std::string>{"r.xwd"});
}

TEST(ToolBatch, EndsWithASummaryThatQuietLeavesOut) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.path("out"));
  tooltest::writeFile(dir.path("good.xwd"), tooltest::smallXwd());
  tooltest::writeFile(dir.path("bad.xwd"), tooltest::bytesOf("not an image at all"));
  tooltest::writeFile(dir.path("odd.xwd"), warningXwd());
  const std::vector<std::string> inputs = {dir.path("good.xwd"), dir.path("bad.xwd"),
                                           dir.path("odd.xwd")};
  std::vector<std::string> args{"convert", "-o", dir.path("out")};
  args.insert(args.end(), inputs.begin(), inputs.end());
  const std::string failure =
      "xwdtool: " + dir.path("bad.xwd") +
      ": not a file convert reads (it reads XWD, PNG and Netpbm P1 to P7): not an image "
      "(-102)\n";
  const std::string warning = "xwdtool: warning: " + dir.path("odd.xwd") +
                              ": a colour visual without colormap: pixel values shown as grey "
                              "levels\n";
  auto run = runTool(args);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, failure + warning + "xwdtool: 2 converted, 1 failed\n");
  args.push_back("--quiet");
  run = runTool(args);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, failure);
  EXPECT_EQ(tooltest::namesIn(dir.path("out")), (std::vector<std::string>{"good.png", "odd.png"}));
}

TEST(ToolBatch, StandardInputGoesByTheNameStdin) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.path("out"));
  ASSERT_TRUE(tooltest::savePng(dir.path("in.png"), tooltest::noiseImage(3, 3)));
  // Standard input has no file name to derive the output's from, so "stdin" takes its place; the
  // PNG becomes XWD although no --format is given.
  const auto run = runTool({"convert", "-o", dir.path("out"), "-"}, {dir.path("in.png")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(tooltest::namesIn(dir.path("out")), std::vector<std::string>{"stdin.xwd"});
}

// Inputs that convert, warn and fail, interleaved: the same files, byte for
// byte, and the same lines in the same order on 1 and on 4 threads.
TEST(ToolBatch, SeveralAtOnceMatchOneAtATime) {
  ScratchDir dir;
  std::vector<std::string> inputs;
  for (int k = 0; k < 24; ++k) {
    // The number makes each output name distinct, so that the batch is not refused for two inputs
    // with one output.
    const std::string name = dir.path("in" + std::to_string(k));
    switch (k % 4) {
      case 0:
        ASSERT_TRUE(tooltest::savePng(name + ".png", tooltest::noiseImage(40 + k, 30, k)));
        inputs.push_back(name + ".png");
        break;
      case 1:
        tooltest::writeFile(name + ".xwd", warningXwd());
        inputs.push_back(name + ".xwd");
        break;
      case 2:
        tooltest::writeFile(name + ".xwd", tooltest::bytesOf("broken " + std::to_string(k)));
        inputs.push_back(name + ".xwd");
        break;
      default:
        ASSERT_TRUE(tooltest::savePpm(name + ".ppm", tooltest::noiseImage(20, 10 + k, k)));
        inputs.push_back(name + ".ppm");
        break;
    }
  }
  std::vector<std::string> errors;
  for (const char* jobs : {"1", "4"}) {
    const std::string out = dir.path(std::string("out") + jobs);
    std::filesystem::create_directory(out);
    std::vector<std::string> args{"convert",  "--format", "xwd", "--bits", "8",
                                  "--dither", "-j",       jobs,  "-o",     out};
    args.insert(args.end(), inputs.begin(), inputs.end());
    const auto run = runTool(args);
    EXPECT_EQ(run.exitCode, 1);
    // The two runs write into different folders, so the folder's path is replaced by OUT before
    // the messages are compared.
    errors.push_back(std::regex_replace(run.err, std::regex(out), "OUT"));
  }
  EXPECT_EQ(errors[0], errors[1]);
  // Each remainder of k % 4 occurs 6 times among the 24 inputs, and only the broken files of
  // remainder 2 fail: 18 converted, 6 failed.
  EXPECT_NE(errors[0].find("xwdtool: 18 converted, 6 failed\n"), std::string::npos) << errors[0];
  // in0.png has 40 x 30 = 1200 noise pixels, so it exceeds the 256 colours that 8 bits hold and
  // owes the warning.
  EXPECT_NE(errors[0].find("xwdtool: warning: OUT/in0.xwd: more than 256 colours"),
            std::string::npos)
      << errors[0];
  const std::vector<std::string> names = tooltest::namesIn(dir.path("out1"));
  EXPECT_EQ(names.size(), 18u);
  EXPECT_EQ(tooltest::namesIn(dir.path("out4")), names);
  for (const std::string& name : names)
    EXPECT_BYTES(tooltest::readFile(dir.path("out1/" + name)),
                 tooltest::readFile(dir.path("out4/" + name)))
        << name;
}

// Each input is opened when its job starts and closed when it ends: 10,000
// inputs convert under a limit of 64 descriptors, one job at a time or four.
TEST(ToolBatch, ManyInputsNeedNoMoreDescriptorsThanTheJobsRunning) {
  ScratchDir dir;
  const std::vector<uint8_t> small = tooltest::smallXwd();
  std::vector<std::string> inputs;
  for (int k = 0; k < 10000; ++k) {
    inputs.push_back("in" + std::to_string(k) + ".xwd");
    tooltest::writeFile(dir.path(inputs.back()), small);
  }
  for (const char* jobs : {"1", "4"}) {
    const std::string out = std::string("out") + jobs;
    std::filesystem::create_directory(dir.path(out));
    std::vector<std::string> args{"convert", "-q", "-j", jobs, "-o", out};
    args.insert(args.end(), inputs.begin(), inputs.end());
    tooltest::RunOptions options;
    options.workingDirectory = dir.path("");
    options.openFileLimit = 64;
    const auto run = runTool(args, options);
    EXPECT_EQ(run.exitCode, 0) << jobs << ": " << run.err.substr(0, 500);
    EXPECT_EQ(run.err, "") << jobs;
    EXPECT_EQ(tooltest::namesIn(dir.path(out)).size(), inputs.size()) << jobs;
  }
}

}  // namespace
