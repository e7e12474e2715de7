// `xwdtool bench-decode`: the delivered row length of every layout, a decode
// of each into its bitmap, and what a file that cannot be decoded gets.
#include <gtest/gtest.h>

#include "bench_decode.h"
#include "dump_bytes.h"
#include "expect_status.h"
#include "module_under_test.h"
#include "tool_runner.h"

namespace {

struct LayoutCase {
  const char* name;
  std::vector<uint8_t> header;
  uint64_t rowLength;  // of the rows fltLoad delivers
  uint64_t dataBytes;  // image data after the header
};

std::vector<LayoutCase> layoutCases() {
  testdump::X11Fields z;  // 4 x 2, 8 bits, rows of 4 bytes
  z.bytes_per_line = 12;  // longer than the pixels need: the header's length counts
  testdump::X11Fields planes{
      .pixmap_format = 1, .pixmap_depth = 3, .pixmap_width = 40, .bytes_per_line = 8};
  testdump::X10Fields x10z{.display_planes = 4, .pixmap_width = 10};  // 40 bits: 8 bytes
  testdump::X10Fields x10planes = x10z;
  x10planes.pixmap_format = 0;  // 4 planes of 4-byte rows, merged into 8 bytes
  return {
      {"ZPixmap", testdump::x11Header(z), 12, 24},
      {"XYPixmap", testdump::x11Header(planes), 3 * 8, 3 * 2 * 8},
      {"X10ZFormat", testdump::x10Header(x10z), 8, 16},
      {"X10XYFormat", testdump::x10Header(x10planes), 8, 4 * 2 * 4},
  };
}

TEST(ToolBenchDecode, RowLengthFollowsTheLayout) {
  tooltest::ScratchDir dir;
  for (const LayoutCase& c : layoutCases()) {
    tooltest::writeFile(dir.path(c.name), c.header);
    uint64_t length = 0;
    EXPECT_STATUS(
        xwdtool::deliveredRowLength(testmodule::module(), dir.path(c.name).c_str(), &length),
        statusOk)
        << c.name;
    EXPECT_EQ(length, c.rowLength) << c.name;
  }
}

TEST(ToolBenchDecode, DecodesEveryLayoutWithoutOutput) {
  tooltest::ScratchDir dir;
  std::vector<std::string> args = {"bench-decode"};
  for (const LayoutCase& c : layoutCases()) {
    std::vector<uint8_t> bytes = c.header;
    bytes.resize(bytes.size() + c.dataBytes, 0x5A);
    tooltest::writeFile(dir.path(c.name), bytes);
    args.push_back(dir.path(c.name));
  }
  const auto run = tooltest::runTool(args);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(dir.names().size(), layoutCases().size()) << "nothing is written";
}

TEST(ToolBenchDecode, NamesEveryFileThatFails) {
  tooltest::ScratchDir dir;
  std::vector<uint8_t> cut = testdump::x11Header({});
  cut.resize(cut.size() + 5, 0);  // the second row ends early
  tooltest::writeFile(dir.path("cut.xwd"), cut);
  tooltest::writeFile(dir.path("text.xwd"), std::vector<uint8_t>(200, 'x'));
  std::vector<uint8_t> good = testdump::x11Header({});
  good.resize(good.size() + 8, 1);
  tooltest::writeFile(dir.path("good.xwd"), good);
  const auto run = tooltest::runTool(
      {"bench-decode", dir.path("cut.xwd"), dir.path("good.xwd"), dir.path("text.xwd")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find(dir.path("cut.xwd") + ": "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(dir.path("text.xwd") + ": "), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find(dir.path("good.xwd")), std::string::npos) << run.err;
}

// It times the module reading a file: a stream is refused before any work,
// with the reason, as its help says.
TEST(ToolBenchDecode, WantsRegularFiles) {
  EXPECT_EQ(tooltest::runTool({"bench-decode"}).exitCode, 2);
  tooltest::ScratchDir dir;
  std::vector<uint8_t> good = testdump::x11Header({});
  good.resize(good.size() + 8, 1);
  tooltest::writeFile(dir.path("good.xwd"), good);
  const auto run = tooltest::runTool({"bench-decode", dir.path("good.xwd"), "-"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err.rfind("xwdtool: bench-decode reads regular files only, not - (standard "
                          "input): save the stream into a file first\n",
                          0),
            0u)
      << run.err;
}

}  // namespace
