// `xwdtool info`: the report of each file, and what a file that fails gets.
#include <gtest/gtest.h>

#include <algorithm>

#include "dump_bytes.h"
#include "tool_runner.h"

namespace {

std::vector<uint8_t> version7File() {
  std::vector<uint8_t> bytes = testdump::x11Header({});  // 4 x 2, 8 bits, rows of 4 bytes
  bytes.resize(bytes.size() + 8, 7);
  return bytes;
}

std::vector<uint8_t> version6File() {
  testdump::X10Fields fields;
  fields.display_planes = 1;
  fields.pixmap_width = 33;
  fields.display_type = 1;
  std::vector<uint8_t> bytes = testdump::x10Header(fields);  // 33 x 2: rows of 8 bytes
  bytes.resize(bytes.size() + 16, 0);
  return bytes;
}

TEST(ToolInfo, ReportsEachFileOnOneLine) {
  tooltest::ScratchDir dir;
  tooltest::writeFile(dir.path("a.xwd"), version7File());
  tooltest::writeFile(dir.path("b.xwd"), version6File());
  const auto run = tooltest::runTool({"info", dir.path("a.xwd"), dir.path("b.xwd")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, dir.path("a.xwd") +
                         ": XWD version 7 (133), 4 x 2, 8 bits per pixel, 8 bytes of data, "
                         "compression None\n" +
                         dir.path("b.xwd") +
                         ": XWD version 6 (132), 33 x 2, 1 bits per pixel, 16 bytes of data, "
                         "compression None\n");
  EXPECT_EQ(run.err, "");
}

TEST(ToolInfo, JsonHoldsReportsAndFailures) {
  tooltest::ScratchDir dir;
  tooltest::writeFile(dir.path("a.xwd"), version7File());
  const std::string text = "plainly not an image file\n";
  tooltest::writeFile(dir.path("t.txt"), std::vector<uint8_t>(text.begin(), text.end()));
  const auto run = tooltest::runTool({"info", "--json", dir.path("a.xwd"), dir.path("t.txt")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out,
            "[\n{\"file\":\"" + dir.path("a.xwd") +
                "\",\"format\":\"XWD version 7 (133)\",\"formatCode\":133,\"width\":4,"
                "\"height\":2,\"bitsPerPixel\":8,\"dataSize\":8,\"compression\":\"None\"},\n"
                "{\"file\":\"" +
                dir.path("t.txt") + "\",\"status\":-9,\"error\":\"bad format (-9)\"}\n]\n");
}

struct FailureCase {
  const char* name;
  bool exists;
  std::vector<uint8_t> bytes;
  const char* status;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class ToolInfoFailure : public testing::TestWithParam<FailureCase> {};

// Each failing file gets one line naming it and the status by name and
// number; the good file beside it is still reported, and the exit code is 1.
TEST_P(ToolInfoFailure, NamesTheFileAndTheStatus) {
  const FailureCase& c = GetParam();
  tooltest::ScratchDir dir;
  tooltest::writeFile(dir.path("good.xwd"), version7File());
  if (c.exists)
    tooltest::writeFile(dir.path("bad"), c.bytes);
  const auto run = tooltest::runTool({"info", dir.path("bad"), dir.path("good.xwd")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find(dir.path("good.xwd") + ": XWD version 7"), std::string::npos) << run.out;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(run.err.rfind("xwdtool: " + dir.path("bad") + ": ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find(std::string(": ") + c.status + "\n"), std::string::npos) << run.err;
}

std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t length) {
  bytes.resize(length);
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ToolInfoFailure,
    testing::Values(FailureCase{"not XWD",
                                true,
                                {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'},
                                "bad format (-9)"},
                    FailureCase{"a PNG",
                                true,
                                {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13},
                                "bad format (-9)"},
                    FailureCase{"header cut short", true, cut(version7File(), 60),
                                "read failed (-7)"},
                    FailureCase{"empty", true, {}, "read failed (-7)"},
                    FailureCase{"missing", false, {}, "open failed (-10)"}),
    [](const testing::TestParamInfo<FailureCase>& param) {
      std::string name = param.param.name;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

TEST(ToolInfo, NamesAModuleItCannotLoad) {
  tooltest::ScratchDir dir;
  tooltest::writeFile(dir.path("a.xwd"), version7File());
  const auto run =
      tooltest::runTool({"info", dir.path("a.xwd")},
                        {"", 0, {{"XWDTOOL_MODULE", dir.path("a.xwd")}}});  // not a shared library
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "xwdtool: cannot load the filter module " + dir.path("a.xwd") +
                         ": open failed (-10)\n");
}

TEST(ToolInfo, UsageErrorsExitWithTwo) {
  EXPECT_EQ(tooltest::runTool({"info"}).exitCode, 2);
  EXPECT_EQ(tooltest::runTool({"info", "--bogus", "x"}).exitCode, 2);
  EXPECT_EQ(tooltest::runTool({"frobnicate"}).exitCode, 2);
}

}  // namespace
